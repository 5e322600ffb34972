#include "settings/settings_store.h"

#include <QFile>
#include <QSettings>

namespace {
constexpr const char* kEncodeKey = "Defaults/DEF_ENCODE";
constexpr const char* kDecodeKey = "Defaults/DEF_DECODE";
constexpr const char* kEncodeFormKey = "Defaults/ENCODE_FORM";

// The stored texts of the forms, as Setup names them.
struct StoredForm {
    tavrel::EncodeForm form;
    const char* text;
};
constexpr StoredForm kStoredForms[] = {
    {tavrel::EncodeForm::kUuencode, "uuencode"},
    {tavrel::EncodeForm::kBase64, "base64"},
    {tavrel::EncodeForm::kYenc, "yEnc"},
};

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

// A form typed by hand in another case ("yenc") is still that form; anything else is none of
// them and reads as uuencode, so a damaged file never changes what Encode writes to something
// the user did not choose.
tavrel::EncodeForm ReadForm(QSettings& settings) {
    const QString value = settings.value(kEncodeFormKey, QString()).toString().trimmed();
    for (const StoredForm& stored : kStoredForms) {
        if (value.compare(QLatin1String(stored.text), Qt::CaseInsensitive) == 0) return stored.form;
    }
    return tavrel::EncodeForm::kUuencode;
}

const char* FormText(tavrel::EncodeForm form) {
    for (const StoredForm& stored : kStoredForms) {
        if (stored.form == form) return stored.text;
    }
    return kStoredForms[0].text;
}
}  // namespace

DefaultDirectories ReadDefaultDirectories() {
    QSettings settings = Store();
    return DefaultDirectories{ReadValue(settings, kEncodeKey), ReadValue(settings, kDecodeKey),
                              ReadForm(settings)};
}

void WriteDefaultDirectories(const DefaultDirectories& dirs) {
    QSettings settings = Store();
    settings.setValue(kEncodeKey, QFile::decodeName(QByteArray::fromStdString(dirs.encode)));
    settings.setValue(kDecodeKey, QFile::decodeName(QByteArray::fromStdString(dirs.decode)));
    settings.setValue(kEncodeFormKey, QString::fromLatin1(FormText(dirs.encode_form)));
    settings.sync();
}
