#include "settings/options_page.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ui_options_page.h"

namespace {
QString CutNote() {
    return QStringLiteral("Cut to %1 characters, the most Setup keeps.").arg(kMaxDirectoryChars);
}

QString RejectedNote() {
    return QStringLiteral("At most %1 characters: the rest was not taken.").arg(kMaxDirectoryChars);
}

QString TooLongNote() {
    return QStringLiteral("The folder chosen is longer than %1 characters: not taken.")
        .arg(kMaxDirectoryChars);
}
}  // namespace

Options::Options(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::Options>()) {
    m_ui->setupUi(this);
    SetUpField(m_ui->encodeDirEdit, m_ui->encodeDirBrowse, m_ui->encodeDirNote,
               QStringLiteral("Default Encode Directory"));
    SetUpField(m_ui->decodeDirEdit, m_ui->decodeDirBrowse, m_ui->decodeDirNote,
               QStringLiteral("Default Decode Directory"));
}

Options::~Options() = default;

void Options::SetUpField(QLineEdit* field, QWidget* browse, QLabel* note, const QString& what) {
    field->setMaxLength(kMaxDirectoryChars);
    // The note keeps its line when empty, and the width of its longest text, so that the
    // page (of a fixed size) shows each note whole.
    const QFontMetrics metrics = note->fontMetrics();
    note->setMinimumHeight(metrics.lineSpacing());
    int widest = 0;
    for (const QString& text : {CutNote(), RejectedNote(), TooLongNote()})
        widest = std::max(widest, metrics.horizontalAdvance(text));
    note->setMinimumWidth(widest);
    // A key press past the limit, or a pasted or dropped text that the field had to cut.
    connect(field, &QLineEdit::inputRejected, note, [note] { note->setText(RejectedNote()); });
    // A new text makes the note old, unless the text is still at the limit it spoke of.
    connect(field, &QLineEdit::textEdited, note, [note](const QString& text) {
        if (text.size() < kMaxDirectoryChars) note->clear();
    });
    connect(qobject_cast<QPushButton*>(browse), &QPushButton::clicked, this,
            [this, field, note, what] { Browse(field, note, what); });
}

void Options::SetField(QLineEdit* field, QLabel* note, const QString& text) {
    field->setText(text.left(kMaxDirectoryChars));
    if (text.size() > kMaxDirectoryChars)
        note->setText(CutNote());
    else
        note->clear();
}

void Options::Browse(QLineEdit* field, QLabel* note, const QString& what) {
    // The chooser opens in the folder typed, where there is one.
    const QString typed = field->text();
    const QString start = !typed.isEmpty() && QFileInfo(typed).isDir() ? typed : QDir::homePath();
    QFileDialog chooser(this, what, start);
    chooser.setObjectName(QStringLiteral("folderChooser"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    const QString folder = QDir::toNativeSeparators(chooser.selectedFiles().front());
    // A folder cut short would be another folder, or none: it is not taken at all.
    if (folder.size() > kMaxDirectoryChars) {
        note->setText(TooLongNote());
        return;
    }
    SetField(field, note, folder);
}

void Options::SetDirectories(const DefaultDirectories& dirs) {
    SetField(m_ui->encodeDirEdit, m_ui->encodeDirNote,
             QFile::decodeName(QByteArray::fromStdString(dirs.encode)));
    SetField(m_ui->decodeDirEdit, m_ui->decodeDirNote,
             QFile::decodeName(QByteArray::fromStdString(dirs.decode)));
}

DefaultDirectories Options::Directories() const {
    return DefaultDirectories{QFile::encodeName(m_ui->encodeDirEdit->text()).toStdString(),
                              QFile::encodeName(m_ui->decodeDirEdit->text()).toStdString(),
                              EncodeFormChosen()};
}

void Options::SetEncodeForm(tavrel::EncodeForm form) {
    switch (form) {
        case tavrel::EncodeForm::kBase64:
            m_ui->base64Radio->setChecked(true);
            return;
        case tavrel::EncodeForm::kYenc:
            m_ui->yencRadio->setChecked(true);
            return;
        case tavrel::EncodeForm::kUuencode:
            break;
    }
    m_ui->uuencodeRadio->setChecked(true);
}

tavrel::EncodeForm Options::EncodeFormChosen() const {
    if (m_ui->yencRadio->isChecked()) return tavrel::EncodeForm::kYenc;
    if (m_ui->base64Radio->isChecked()) return tavrel::EncodeForm::kBase64;
    return tavrel::EncodeForm::kUuencode;
}

#include "moc_options_page.cpp"
