#include "commands/part_order_dialog.h"

#include <QListWidget>
#include <QPushButton>

#include "platform/display.h"
#include "runs/natural_order.h"
#include "ui_part_order_dialog.h"

namespace {
// Each item carries its name's bytes whole (the text is only for showing) and the index of its
// part among those given.
constexpr int kNameRole = Qt::UserRole;
constexpr int kPartRole = Qt::UserRole + 1;

QListWidgetItem* MakeItem(const QByteArray& name, int part) {
    // Shown as the log shows names: escaped where they hold controls or bytes of no character.
    auto* item = new QListWidgetItem(QString::fromStdString(
        tavrel::platform::EscapeControlCharsAndStrayBytes(name.toStdString())));
    item->setData(kNameRole, name);
    item->setData(kPartRole, part);
    return item;
}

// How many of the findings the line under the lists shows; all of them are in its tooltip.
constexpr std::size_t kFindingsShown = 1;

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
    : CPartOrderDialog(names, {}, parent) {}

CPartOrderDialog::CPartOrderDialog(const std::vector<std::string>& names,
                                   std::vector<tavrel::PartEvidence> evidence, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CPartOrderDialog>()) {
    m_ui->setupUi(this);
    if (evidence.size() == names.size()) {
        m_evidence = std::move(evidence);
        // What disagreed names the parts as the lists show them.
        for (std::size_t i = 0; i < names.size(); ++i) m_evidence[i].place.path = names[i];
    }
    const auto item = [&](std::size_t i) {
        return MakeItem(QByteArray::fromStdString(names[i]), static_cast<int>(i));
    };
    std::vector<bool> placed(names.size(), false);
    if (!m_evidence.empty()) {
        const tavrel::PartOrder order = tavrel::OrderParts(m_evidence);
        for (const std::size_t i : order.ordered) {
            m_ui->orderedList->addItem(item(i));
            placed[i] = true;
        }
        m_findings = order.findings;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!placed[i]) InsertSorted(m_ui->unorderedList, item(i));
    SelectFirst(m_ui->unorderedList);
    m_ui->moveLeftButton->setEnabled(m_ui->orderedList->count() > 0);
    if (m_ui->unorderedList->count() == 0 && m_ui->orderedList->count() > 0) LeftListEmptied();
    connect(m_ui->moveRightButton, &QPushButton::clicked, this, &CPartOrderDialog::OnMoveRight);
    connect(m_ui->moveLeftButton, &QPushButton::clicked, this, &CPartOrderDialog::OnMoveLeft);
    connect(m_ui->allInOrderButton, &QPushButton::clicked, this, &CPartOrderDialog::OnAllInOrder);
    connect(m_ui->moveUpButton, &QPushButton::clicked, this, &CPartOrderDialog::OnMoveUp);
    connect(m_ui->moveDownButton, &QPushButton::clicked, this, &CPartOrderDialog::OnMoveDown);
    connect(m_ui->unorderedList, &QListWidget::itemDoubleClicked, this,
            &CPartOrderDialog::OnMoveRight);
    connect(m_ui->orderedList, &QListWidget::itemDoubleClicked, this,
            &CPartOrderDialog::OnMoveLeft);
    connect(m_ui->orderedList, &QListWidget::itemSelectionChanged, this,
            &CPartOrderDialog::UpdateOrderButtons);
    // Room for two lines of it, so that the dialog keeps its size as the line changes.
    m_ui->missingLabel->setMinimumHeight(2 * m_ui->missingLabel->fontMetrics().lineSpacing());
    UpdateOrderButtons();
    UpdateMissingLine();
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
    UpdateMissingLine();
}

void CPartOrderDialog::OnAllInOrder() {
    QListWidget* from = m_ui->unorderedList;
    if (from->count() == 0) return;
    // The left list is in its order already: its names go to the end of the right list as
    // they stand.
    while (from->count() > 0) m_ui->orderedList->addItem(from->takeItem(0));
    m_ui->moveLeftButton->setEnabled(true);
    LeftListEmptied();
    UpdateMissingLine();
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
    UpdateMissingLine();
}

void CPartOrderDialog::OnMoveUp() {
    QListWidget* list = m_ui->orderedList;
    const int row = SelectedRow(list);
    if (row <= 0) return;
    list->insertItem(row - 1, list->takeItem(row));
    list->setCurrentRow(row - 1, QItemSelectionModel::ClearAndSelect);
    UpdateOrderButtons();
}

void CPartOrderDialog::OnMoveDown() {
    QListWidget* list = m_ui->orderedList;
    const int row = SelectedRow(list);
    if (row < 0 || row + 1 >= list->count()) return;
    list->insertItem(row + 1, list->takeItem(row));
    list->setCurrentRow(row + 1, QItemSelectionModel::ClearAndSelect);
    UpdateOrderButtons();
}

void CPartOrderDialog::UpdateOrderButtons() {
    const QListWidget* list = m_ui->orderedList;
    const int row = SelectedRow(list);
    m_ui->moveUpButton->setEnabled(row > 0);
    m_ui->moveDownButton->setEnabled(row >= 0 && row + 1 < list->count());
}

void CPartOrderDialog::UpdateMissingLine() {
    std::vector<tavrel::PartEvidence> ordered;
    const QListWidget* list = m_ui->orderedList;
    for (int row = 0; row < list->count() && !m_evidence.empty(); ++row)
        ordered.push_back(m_evidence[list->item(row)->data(kPartRole).toUInt()]);
    const tavrel::PartOrder order = tavrel::OrderParts(ordered);
    QStringList lines;
    if (const std::string missing = tavrel::MissingPartsText(order.missing, order.total);
        !missing.empty()) {
        lines << QString::fromStdString(missing);
    }
    QStringList all;
    for (const std::string& finding : m_findings)
        all << QString::fromStdString(tavrel::platform::EscapeControlCharsAndStrayBytes(finding));
    for (std::size_t i = 0; i < m_findings.size() && i < kFindingsShown; ++i) {
        QString line = all[static_cast<int>(i)];
        if (m_findings.size() > kFindingsShown)
            line += QStringLiteral(" (and %1 more)").arg(m_findings.size() - kFindingsShown);
        lines << line;
    }
    m_ui->missingLabel->setText(lines.join(QLatin1Char('\n')));
    m_ui->missingLabel->setToolTip(all.join(QLatin1Char('\n')));
}

void CPartOrderDialog::accept() {
    m_ordered.clear();
    const QListWidget* list = m_ui->orderedList;
    for (int row = 0; row < list->count(); ++row) m_ordered.push_back(NameOf(list->item(row)));
    QDialog::accept();
}

#include "moc_part_order_dialog.cpp"
