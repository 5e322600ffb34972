/*
 * Builds the Replace File question from one path. The first label names the file and its folder,
 * or the current folder when the path has none, and the second label shows the first numbered
 * name. Each button stores its choice and accepts. Because m_choice starts as Skip, closing the
 * dialog any other way answers Skip. Answer pairs that choice with the "Apply to all" box.
 */
#include "commands/replace_dialog.h"

#include <QLayout>
#include <QPushButton>
#include <algorithm>

#include "platform/display.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "ui_replace_dialog.h"

namespace {
// Names are held as bytes, so control characters and stray bytes are escaped before the text
// becomes a QString and are shown, not dropped.
QString Shown(const std::string& text) {
    return QString::fromStdString(tavrel::platform::EscapeControlCharsAndStrayBytes(text));
}
}  // namespace

CReplaceDialog::CReplaceDialog(const std::string& path, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CReplaceDialog>()) {
    m_ui->setupUi(this);
    const std::string name = tavrel::platform::FileNameOf(path);
    const std::string folder = tavrel::platform::FolderOf(path);
    // Number 1 only illustrates the kept copy's name; the label says the next free number may be
    // taken instead.
    const std::string numbered = tavrel::platform::NumberedName(name, 1);
    m_ui->questionLabel->setText(
        folder.empty()
            ? QStringLiteral("A file named \u201c%1\u201d is already in the current folder.")
                  .arg(Shown(name))
            : QStringLiteral("A file named \u201c%1\u201d is already in %2.")
                  .arg(Shown(name), Shown(folder)));
    m_ui->choicesLabel->setText(
        QStringLiteral("Replace it with the new file, keep both (the new one as \u201c%1\u201d, "
                       "or the next free number), or skip the new file?")
            .arg(Shown(numbered)));
    connect(m_ui->replaceButton, &QPushButton::clicked, this,
            [this] { Choose(tavrel::ReplaceChoice::kReplace); });
    connect(m_ui->keepBothButton, &QPushButton::clicked, this,
            [this] { Choose(tavrel::ReplaceChoice::kKeepBoth); });
    connect(m_ui->skipButton, &QPushButton::clicked, this,
            [this] { Choose(tavrel::ReplaceChoice::kSkip); });
    m_ui->keepBothButton->setFocus();
    // The form's width, or more if the controls need it, and the height that the wrapped
    // question takes at that width.
    const int width = std::max(size().width(), minimumSizeHint().width());
    // A wrapped label's height depends on the width, so the layout's height-for-width is used when
    // it has one.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setFixedSize(width, std::max(height, minimumSizeHint().height()));
}

CReplaceDialog::~CReplaceDialog() = default;

tavrel::ReplaceAnswer CReplaceDialog::Answer() const {
    return tavrel::ReplaceAnswer{m_choice, m_ui->applyToAllCheck->isChecked()};
}

void CReplaceDialog::Choose(tavrel::ReplaceChoice choice) {
    // This is set before accept, so Answer, read after exec returns, sees this button's choice.
    m_choice = choice;
    accept();
}

#include "moc_replace_dialog.cpp"
