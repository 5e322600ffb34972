#include "commands/widget_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "commands/decode_all_dialog.h"
#include "commands/part_order_dialog.h"
#include "commands/part_size_dialog.h"
#include "commands/replace_dialog.h"
#include "platform/display.h"
#include "settings/setup_dialog.h"

namespace {
QString FromBytes(const std::string& text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::string ToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Every name in the chooser's name field, in its order, as a path from the chooser's folder.
// The chooser itself answers with the rows of its list that the typed names select, which
// leaves out, without a word, each name its list does not show (hidden by the filter, or not
// there at all): the commands are given every name, to open it or to say why they can't.
// Nothing when the chooser has no such field (a platform's own dialog).
QStringList TypedPaths(const QFileDialog& chooser) {
    const auto* field = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field) return {};
    const QString text = field->text();
    QStringList names;
    if (!text.contains(u'"')) {
        // One name, blanks and all.
        if (!text.isEmpty()) names << text;
    } else {
        // "a" "b" "c": every second piece between the quotes is a name.
        const QStringList pieces = text.split(u'"');
        for (qsizetype i = 1; i < pieces.size(); i += 2)
            if (!pieces[i].isEmpty()) names << pieces[i];
    }
    const QDir folder = chooser.directory();
    QStringList paths;
    for (QString name : names) {
        // A leading ~ is the home folder, unless the folder holds an entry of that name.
        if ((name == u"~" || name.startsWith(u"~/")) && !QFileInfo::exists(folder.filePath(name)))
            name = QDir::homePath() + name.mid(1);
        paths << folder.absoluteFilePath(name);
    }
    return paths;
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

    QFileDialog chooser(m_owner, title, folder, filter);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.folder) {
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly);
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
        return {ToBytes(chooser.selectedFiles().front())};
    }
    chooser.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (chooser.exec() != QDialog::Accepted) return {};
    QStringList chosen = chooser.selectedFiles();
    if (request.multiple) {
        const QStringList typed = TypedPaths(chooser);
        if (!typed.isEmpty()) chosen = typed;
    }
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString& path : chosen) paths.push_back(ToBytes(path));
    return paths;
}

void WidgetDialogs::ShowMessage(const std::string& text) {
    // The names in a message are shown as the log shows them: what a name holds besides
    // printable UTF-8 is escaped, never obeyed and never lost to a replacement character.
    const QString shown =
        QString::fromStdString(tavrel::platform::EscapeControlCharsAndStrayBytes(text));
    QMessageBox box(QMessageBox::NoIcon, kMessageBoxTitle, shown, QMessageBox::Ok, m_owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

std::optional<std::int64_t> WidgetDialogs::AskPartSize() {
    CPartSizeDialog dialog(m_owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GetPartSizeKB();
}

std::optional<LookThrough> WidgetDialogs::AskLookThrough() {
    QMessageBox box(QMessageBox::Question, kMessageBoxTitle,
                    QStringLiteral("Decode All looks for every encoded file and set of parts, and "
                                   "lists them before decoding. Look through a folder's files, "
                                   "or through files you choose (mailboxes, saved articles, "
                                   "parts)?"),
                    QMessageBox::NoButton, m_owner);
    box.setObjectName(QStringLiteral("lookThroughBox"));
    QPushButton* folder = box.addButton(QStringLiteral("&Folder..."), QMessageBox::AcceptRole);
    folder->setObjectName(QStringLiteral("folderButton"));
    QPushButton* files = box.addButton(QStringLiteral("F&iles..."), QMessageBox::AcceptRole);
    files->setObjectName(QStringLiteral("filesButton"));
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box.setDefaultButton(folder);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == folder) return LookThrough::kFolder;
    if (box.clickedButton() == files) return LookThrough::kFiles;
    return std::nullopt;
}

std::optional<SetChoice> WidgetDialogs::ChooseSets(const tavrel::SetSurvey& survey) {
    CDecodeAllDialog dialog(survey, m_owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

std::optional<std::vector<std::string>> WidgetDialogs::OrderParts(
    const std::vector<std::string>& names, const std::vector<tavrel::PartEvidence>& evidence) {
    CPartOrderDialog dialog(names, evidence, m_owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Ordered();
}

std::optional<DefaultDirectories> WidgetDialogs::EditDefaults(const DefaultDirectories& current) {
    CSetupSheet sheet(current, m_owner);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    return sheet.Values();
}

tavrel::ReplaceAnswer WidgetDialogs::AskReplace(const std::string& path) {
    CReplaceDialog dialog(path, m_owner);
    dialog.exec();
    return dialog.Answer();
}

bool WidgetDialogs::AskStopToClose() {
    QMessageBox box(QMessageBox::Question, kMessageBoxTitle,
                    QStringLiteral("Tavrel is still encoding or decoding. Stop and close the "
                                   "window? What is written so far is kept, as Cancel keeps it."),
                    QMessageBox::NoButton, m_owner);
    box.setObjectName(QStringLiteral("stopToCloseBox"));
    QPushButton* stop = box.addButton(QStringLiteral("&Stop and Close"), QMessageBox::AcceptRole);
    stop->setObjectName(QStringLiteral("stopAndCloseButton"));
    QPushButton* go_on = box.addButton(QStringLiteral("&Keep Working"), QMessageBox::RejectRole);
    go_on->setObjectName(QStringLiteral("keepWorkingButton"));
    // A stray Enter must not end the work.
    box.setDefaultButton(go_on);
    box.setEscapeButton(go_on);
    box.exec();
    return box.clickedButton() == stop;
}
