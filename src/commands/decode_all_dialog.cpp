/*
 * Builds the Decode All dialog from a survey: one checkable row per set, sorted by the natural
 * order of the set names, with each row remembering the set's index in the survey. Each row also
 * stores the text of its details (its warnings, then a line naming its parts), which ShowDetails
 * puts under the list whenever the current row changes. Choice maps the rows back to survey order
 * through the stored indices. EnableOk recomputes Choice after every item change, so OK is enabled
 * only while some row is checked.
 */
#include "commands/decode_all_dialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "platform/display.h"
#include "platform/paths.h"
#include "runs/natural_order.h"
#include "runs/set_finder.h"
#include "ui_decode_all_dialog.h"

namespace {
enum Column { kFileColumn, kStateColumn };

// Each row carries what is shown under the list while it is selected (its warnings and its
// parts), and the set's place in the survey.
constexpr int kDetailsRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

// Set names and warnings may hold any bytes, so every text bound for the list passes through this
// escaping first.
QString ShownInList(const std::string& text) {
    return QString::fromStdString(tavrel::platform::EscapeControlCharsAndStrayBytes(text));
}

// "1 set", "2 sets".
QString CountedWords(std::uint64_t count, const char* one, const char* many) {
    // For example, 1 gives "1 file" and 0 gives "0 files"; only a count of exactly 1 takes the
    // singular word.
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// The state of `set` as its list line states it after "NAME: ".
std::string StateOf(const tavrel::FoundSet& set) {
    const std::string line = tavrel::SetListLine(set);
    const std::string prefix = set.name + ": ";
    // If the line does not begin with "NAME: ", it is returned whole.
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

// At most this many parts are named under the list.
constexpr std::size_t kPartsNamed = 8;

// "From notes01.yenc, notes03.yenc", "From mail.mbox (message 4), ... and 290 more": where the
// set's parts are, by the names of their files.
QString PartsLine(const tavrel::FoundSet& set) {
    QStringList names;
    // Both bounds apply: with 300 parts, 8 names are listed and " and 292 more" follows.
    for (std::size_t i = 0; i < set.parts.size() && i < kPartsNamed; ++i) {
        const tavrel::PartPlace& place = set.parts[i].place;
        QString name = ShownInList(tavrel::platform::FileNameOf(place.path));
        // A place whose message is 0 is shown by its file name alone.
        if (place.message > 0) name += QStringLiteral(" (message %1)").arg(place.message);
        names << name;
    }
    QString line = QStringLiteral("From ") + names.join(QStringLiteral(", "));
    if (set.parts.size() > kPartsNamed)
        line += QStringLiteral(" and %1 more").arg(set.parts.size() - kPartsNamed);
    return line + u'.';
}

QString Summary(const tavrel::SetSurvey& survey) {
    const auto complete = static_cast<std::uint64_t>(
        std::count_if(survey.sets.begin(), survey.sets.end(),
                      [](const tavrel::FoundSet& set) { return set.Complete(); }));
    QString looked = CountedWords(survey.files, "file", "files");
    // Mailbox messages are mentioned only when some were read, e.g. "5 files and 12 messages of
    // mailboxes".
    if (survey.messages > 0)
        looked += QStringLiteral(" and %1 of mailboxes")
                      .arg(CountedWords(survey.messages, "message", "messages"));
    // The two-string arg fills %1 and %2 at once; %3 and %4 then take the counts, e.g. "3 sets
    // found in 5 files: 2 complete, 1 incomplete."
    return QStringLiteral(
               "%1 found in %2: %3 complete, %4 incomplete. Checked sets are decoded; "
               "a checked incomplete set gives a file only when incomplete files are kept.")
        .arg(CountedWords(survey.sets.size(), "set", "sets"), looked)
        .arg(complete)
        .arg(survey.sets.size() - complete);
}
}  // namespace

CDecodeAllDialog::CDecodeAllDialog(const tavrel::SetSurvey& survey, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDecodeAllDialog>()) {
    m_ui->setupUi(this);
    m_ui->summaryLabel->setText(Summary(survey));
    QTreeWidget* list = m_ui->setList;
    const QIcon warning_sign = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QTreeWidgetItem* first_warned = nullptr;
    // The sets by the names of the files they make, in natural order (as the part order
    // dialog lists names), whatever order the files were met in.
    std::vector<std::size_t> order(survey.sets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort keeps survey order among names that compare equal.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return tavrel::NaturalLess(survey.sets[a].name, survey.sets[b].name);
    });
    for (const std::size_t index : order) {
        const tavrel::FoundSet& set = survey.sets[index];
        auto* row = new QTreeWidgetItem(list, {ShownInList(set.name), ShownInList(StateOf(set))});
        // The survey index lets Choice undo the sort, so the sorted rows still report in survey
        // order.
        row->setData(kFileColumn, kIndexRole, QVariant::fromValue(static_cast<qulonglong>(index)));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(kFileColumn, set.Complete() ? Qt::Checked : Qt::Unchecked);
        QStringList warnings;
        // Each warning a sentence of its own line.
        for (const std::string& warning : set.warnings)
            warnings << ShownInList(warning) +
                            (warning.empty() || warning.back() != '.' ? "." : "");
        const QString parts = PartsLine(set);
        // Details are the warnings, one per line, with the parts line last.
        row->setData(kFileColumn, kDetailsRole, (warnings + QStringList{parts}).join(u'\n'));
        if (!warnings.isEmpty()) {
            row->setIcon(kStateColumn, warning_sign);
            row->setToolTip(kFileColumn, warnings.join(u'\n'));
            row->setToolTip(kStateColumn, warnings.join(u'\n'));
            // Only the first warned row in sorted order is remembered.
            if (!first_warned) first_warned = row;
        } else {
            row->setToolTip(kFileColumn, parts);
            row->setToolTip(kStateColumn, parts);
        }
    }
    list->header()->setStretchLastSection(true);
    list->resizeColumnToContents(kFileColumn);
    // The file column gets 8 pixels beyond its contents, but never more than 11/20 of the dialog's
    // width.
    list->setColumnWidth(kFileColumn,
                         std::min(list->columnWidth(kFileColumn) + 8, width() * 11 / 20));
    // The signals are connected only after the rows are built, so filling the list calls neither
    // slot.
    connect(list, &QTreeWidget::currentItemChanged, this, &CDecodeAllDialog::ShowDetails);
    connect(list, &QTreeWidget::itemChanged, this, &CDecodeAllDialog::EnableOk);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)
        ->setObjectName(QStringLiteral("cancelButton"));
    // The first set whose parts disagreed is selected, so its warnings show at once.
    list->setCurrentItem(first_warned ? first_warned : list->topLevelItem(0));
    ShowDetails();
    EnableOk();
    list->setFocus();
}

CDecodeAllDialog::~CDecodeAllDialog() = default;

SetChoice CDecodeAllDialog::Choice() const {
    SetChoice choice;
    const QTreeWidget* list = m_ui->setList;
    // There is one row per set, so every index in the survey is written exactly once.
    choice.chosen.assign(static_cast<std::size_t>(list->topLevelItemCount()), false);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        choice.chosen[item->data(kFileColumn, kIndexRole).toULongLong()] =
            item->checkState(kFileColumn) == Qt::Checked;
    }
    choice.keep_incomplete = m_ui->keepIncompleteCheck->isChecked();
    return choice;
}

void CDecodeAllDialog::ShowDetails() {
    const QTreeWidgetItem* row = m_ui->setList->currentItem();
    // With no current row, the details are cleared.
    m_ui->detailsLabel->setText(row ? row->data(kFileColumn, kDetailsRole).toString() : QString());
}

void CDecodeAllDialog::EnableOk() {
    // The check states are read fresh from the rows, so any change to a check box is taken into
    // account.
    const std::vector<bool> chosen = Choice().chosen;
    m_ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(std::find(chosen.begin(), chosen.end(), true) != chosen.end());
}

#include "moc_decode_all_dialog.cpp"
