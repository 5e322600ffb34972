#include "commands/widget_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "commands/part_order_dialog.h"
#include "commands/part_size_dialog.h"
#include "settings/setup_dialog.h"

namespace {
QString FromBytes(const std::string& text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::string ToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}
}  // namespace

std::vector<std::string> WidgetDialogs::ChooseFiles(const FileChooserRequest& request) {
    QStringList filters;
    for (const std::string& filter : request.filters) filters << QString::fromStdString(filter);
    const QString title = QString::fromStdString(request.title);
    QString folder = FromBytes(request.startFolder);
    // A folder that does not exist (or is a file) would open the chooser in the folder above
    // it, with its last part typed in as a file name: the home folder is opened instead.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const QString filter = filters.join(QStringLiteral(";;"));

    QStringList chosen;
    if (request.multiple) {
        chosen = QFileDialog::getOpenFileNames(m_owner, title, folder, filter);
    } else {
        const QString one = QFileDialog::getOpenFileName(m_owner, title, folder, filter);
        if (!one.isEmpty()) chosen << one;
    }
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString& path : chosen) paths.push_back(ToBytes(path));
    return paths;
}

void WidgetDialogs::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, kMessageBoxTitle, FromBytes(text), QMessageBox::Ok,
                    m_owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

std::optional<std::int64_t> WidgetDialogs::AskPartSize() {
    CPartSizeDialog dialog(m_owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GetPartSizeKB();
}

std::optional<std::vector<std::string>> WidgetDialogs::OrderParts(
    const std::vector<std::string>& names) {
    CPartOrderDialog dialog(names, m_owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Ordered();
}

std::optional<DefaultDirectories> WidgetDialogs::EditDefaults(const DefaultDirectories& current) {
    CSetupSheet sheet(current, m_owner);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    return sheet.Values();
}
