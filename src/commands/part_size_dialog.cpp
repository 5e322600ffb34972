#include "commands/part_size_dialog.h"

#include <QRegularExpressionValidator>

#include "runs/part_size.h"
#include "ui_part_size_dialog.h"

CPartSizeDialog::CPartSizeDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CPartSizeDialog>()) {
    m_ui->setupUi(this);
    // Only digits can be typed or pasted; there is no length limit.
    m_ui->sizeEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), m_ui->sizeEdit));
    m_ui->okButton->setFocus();
    // The dialog keeps the size its form gives it (or what its controls need, if more).
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CPartSizeDialog::~CPartSizeDialog() = default;

std::int64_t CPartSizeDialog::GetPartSizeKB() const {
    // Digits only (or nothing, which is 0): the field's validator lets nothing else in.
    return tavrel::ParsePartSize(m_sizeText.toStdString()).kilobytes;
}

void CPartSizeDialog::showEvent(QShowEvent* event) {
    // The field shows the size as last confirmed (empty for a new dialog), and OK has the
    // focus, so Enter at once confirms it.
    m_ui->sizeEdit->setText(m_sizeText);
    m_ui->okButton->setFocus();
    QDialog::showEvent(event);
}

void CPartSizeDialog::accept() {
    m_sizeText = m_ui->sizeEdit->text();
    QDialog::accept();
}

#include "moc_part_size_dialog.cpp"
