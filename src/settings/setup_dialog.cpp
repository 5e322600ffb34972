#include "settings/setup_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "settings/options_page.h"

CSetupSheet::CSetupSheet(const DefaultDirectories& current, QWidget* parent)
    : QDialog(parent), m_page(new Options) {
    // The sheet has no caption. A window system shows the application's name in place of an
    // empty title, so the title is one blank: the title bar stays empty.
    setWindowTitle(QStringLiteral(" "));
    m_page->SetDirectories(current);
    m_page->SetEncodeForm(current.encode_form);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("tabs");
    tabs->addTab(m_page, QStringLiteral("Defaults"));

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->setObjectName("buttons");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    // The page never reports a change, so there is never anything to apply.
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    apply->setObjectName("applyButton");
    apply->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

CSetupSheet::~CSetupSheet() = default;

DefaultDirectories CSetupSheet::Values() const {
    return m_page->Directories();
}

#include "moc_setup_dialog.cpp"
