#include "settings/settings_store.h"

#include <QFile>
#include <QSettings>

namespace {
constexpr const char* kEncodeKey = "Defaults/DEF_ENCODE";
constexpr const char* kDecodeKey = "Defaults/DEF_DECODE";

// Per user: the registry of the current user on Windows, $XDG_CONFIG_HOME/Tavrel/Tavrel.conf
// (~/.config by default) on Linux. Tests point QSettings::setPath at a folder of their own.
QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel");
}

std::string ReadValue(QSettings& settings, const char* key) {
    // Folders are kept as the user typed them; a longer text than Setup allows (written by
    // hand) is cut, so Setup shows and stores what was read.
    const QString value = settings.value(key, QString()).toString().left(kMaxDirectoryChars);
    return QFile::encodeName(value).toStdString();
}
}  // namespace

DefaultDirectories ReadDefaultDirectories() {
    QSettings settings = Store();
    return DefaultDirectories{ReadValue(settings, kEncodeKey), ReadValue(settings, kDecodeKey)};
}

void WriteDefaultDirectories(const DefaultDirectories& dirs) {
    QSettings settings = Store();
    settings.setValue(kEncodeKey, QFile::decodeName(QByteArray::fromStdString(dirs.encode)));
    settings.setValue(kDecodeKey, QFile::decodeName(QByteArray::fromStdString(dirs.decode)));
    settings.sync();
}
