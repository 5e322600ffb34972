/*
 * Builds the About dialog from its generated form and fills in the version text and the
 * application's window icon at 32 pixels. The dialog is then fixed to its preferred size.
 */
#include "app/about_box.h"

#include <QApplication>

#include "tavrel_version.h"
#include "ui_about_box.h"

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutBox>()) {
    m_ui->setupUi(this);
    // Removes the title bar's context-help button, keeping every other flag.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->versionLabel->setText(QStringLiteral("Tavrel Version %1").arg(tavrel::kVersionShort));
    m_ui->iconLabel->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // OK and Esc close the box; it has no other state.
    setFixedSize(sizeHint());
}

CAboutBox::~CAboutBox() = default;

#include "moc_about_box.cpp"
