/*
 * Reads and writes the default encode and decode folders in the user's native settings store. Each
 * call opens its own settings handle, so a write is seen by later reads. Read values are cut to
 * kMaxDirectoryChars.
 */
#include "app/settings_store.h"

#include <QSettings>

namespace {
constexpr const char* kEncodeKey = "Defaults/DEF_ENCODE";
constexpr const char* kDecodeKey = "Defaults/DEF_DECODE";

QSettings Store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel"); }

std::string ReadValue(QSettings& settings, const char* key) {
    // Folders are kept as the user typed them; anything longer than Setup allows is cut.
    const QString value = settings.value(key, QString()).toString().left(kMaxDirectoryChars);
    return value.toStdString();
}
}  // namespace

DefaultDirectories ReadDefaultDirectories() {
    QSettings settings = Store();
    // A key that was never written reads as an empty string.
    return DefaultDirectories{ReadValue(settings, kEncodeKey), ReadValue(settings, kDecodeKey)};
}

void WriteDefaultDirectories(const DefaultDirectories& dirs) {
    QSettings settings = Store();
    settings.setValue(kEncodeKey, QString::fromStdString(dirs.encode));
    settings.setValue(kDecodeKey, QString::fromStdString(dirs.decode));
    // Flushes the values to the store now rather than when the handle goes.
    settings.sync();
}
