#include "commands/part_order_dialog.h"

#include <QListWidget>
#include <QPushButton>

#include "platform/display.h"
#include "runs/natural_order.h"
#include "ui_part_order_dialog.h"

namespace {
// Each item carries its name's bytes whole; the text is only for showing.
constexpr int kNameRole = Qt::UserRole;

QListWidgetItem* MakeItem(const QByteArray& name) {
    // Shown as the log shows names: escaped where they hold controls or bytes of no character.
    auto* item = new QListWidgetItem(QString::fromStdString(
        tavrel::platform::EscapeControlCharsAndStrayBytes(name.toStdString())));
    item->setData(kNameRole, name);
    return item;
}

std::string NameOf(const QListWidgetItem* item) {
    return item->data(kNameRole).toByteArray().toStdString();
}

// Into its place in the natural order of the left list (case ignored, numbers compared as
// numbers), a name whose key equals others' going after them.
void InsertSorted(QListWidget* list, QListWidgetItem* item) {
    const std::string name = NameOf(item);
    int row = 0;
    while (row < list->count() && !tavrel::NaturalLess(name, NameOf(list->item(row)))) ++row;
    list->insertItem(row, item);
}

int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void SelectFirst(QListWidget* list) {
    if (list->count() > 0) list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}
}  // namespace

CPartOrderDialog::CPartOrderDialog(const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CPartOrderDialog>()) {
    m_ui->setupUi(this);
    for (const std::string& name : names)
        InsertSorted(m_ui->unorderedList, MakeItem(QByteArray::fromStdString(name)));
    SelectFirst(m_ui->unorderedList);
    connect(m_ui->moveRightButton, &QPushButton::clicked, this, &CPartOrderDialog::OnMoveRight);
    connect(m_ui->moveLeftButton, &QPushButton::clicked, this, &CPartOrderDialog::OnMoveLeft);
    connect(m_ui->allInOrderButton, &QPushButton::clicked, this, &CPartOrderDialog::OnAllInOrder);
    connect(m_ui->unorderedList, &QListWidget::itemDoubleClicked, this,
            &CPartOrderDialog::OnMoveRight);
    connect(m_ui->orderedList, &QListWidget::itemDoubleClicked, this,
            &CPartOrderDialog::OnMoveLeft);
    // The dialog keeps the size its form gives it (or what its controls need, if more).
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CPartOrderDialog::~CPartOrderDialog() = default;

void CPartOrderDialog::OnMoveRight() {
    QListWidget* from = m_ui->unorderedList;
    QListWidget* to = m_ui->orderedList;
    const int row = SelectedRow(from);
    if (row < 0) return;
    // Appending selects nothing on the right.
    to->addItem(from->takeItem(row));
    SelectFirst(from);
    m_ui->moveLeftButton->setEnabled(true);
    if (from->count() == 0) LeftListEmptied();
}

void CPartOrderDialog::OnAllInOrder() {
    QListWidget* from = m_ui->unorderedList;
    if (from->count() == 0) return;
    // The left list is in its order already: its names go to the end of the right list as
    // they stand.
    while (from->count() > 0) m_ui->orderedList->addItem(from->takeItem(0));
    m_ui->moveLeftButton->setEnabled(true);
    LeftListEmptied();
}

void CPartOrderDialog::LeftListEmptied() {
    SelectFirst(m_ui->orderedList);
    m_ui->moveRightButton->setEnabled(false);
    m_ui->allInOrderButton->setEnabled(false);
}

void CPartOrderDialog::OnMoveLeft() {
    QListWidget* from = m_ui->orderedList;
    QListWidget* to = m_ui->unorderedList;
    const int row = SelectedRow(from);
    if (row < 0) return;
    m_ui->moveRightButton->setEnabled(true);
    m_ui->allInOrderButton->setEnabled(true);
    // Sorted into place on the left without selecting it.
    InsertSorted(to, from->takeItem(row));
    SelectFirst(from);
    if (from->count() == 0) {
        SelectFirst(to);
        m_ui->moveLeftButton->setEnabled(false);
    }
}

void CPartOrderDialog::accept() {
    m_ordered.clear();
    const QListWidget* list = m_ui->orderedList;
    for (int row = 0; row < list->count(); ++row) m_ordered.push_back(NameOf(list->item(row)));
    QDialog::accept();
}

#include "moc_part_order_dialog.cpp"
