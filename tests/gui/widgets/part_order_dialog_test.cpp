/*
 * Drives the part-ordering dialog with real mouse and key events and checks the two lists, their
 * selections, which buttons are enabled, and what Ordered() returns once the dialog is closed.
 * OrderDialogDriver looks up the child controls by object name and turns short step strings into
 * clicks. Table rows (OrderCase, EvidenceCase) give each sequence and its expected end state, and
 * a loop builds a fresh dialog for each row. Items are matched by the bytes stored under
 * Qt::UserRole, not by their shown text, so names that are escaped for display still compare
 * exactly as given. Each dialog must be shown and exposed before any event is sent to it.
 */
#include "commands/part_order_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>

#include "runs/part_evidence.h"
#include "widget_grab.h"

namespace {

using Names = std::vector<std::string>;

// Drives the dialog as a user would, with the controls found by their names.
struct OrderDialogDriver {
    // The pointers are looked up once, so the dialog must already hold children with these object
    // names; findChild gives null for a missing one.
    explicit OrderDialogDriver(CPartOrderDialog& d)
        : dialog(d),
          left(d.findChild<QListWidget*>("unorderedList")),
          right(d.findChild<QListWidget*>("orderedList")),
          moveRight(d.findChild<QPushButton*>("moveRightButton")),
          moveLeft(d.findChild<QPushButton*>("moveLeftButton")),
          allInOrder(d.findChild<QPushButton*>("allInOrderButton")) {}

    // The item that carries `name` (its text is only the name as shown).
    static QListWidgetItem* Find(QListWidget* list, const std::string& name) {
        // Linear scan over the rows comparing the stored bytes; it returns null when no row
        // carries the name, which Click and DoubleClick turn into a failed assertion.
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(Qt::UserRole).toByteArray().toStdString() == name)
                return list->item(row);
        }
        return nullptr;
    }
    // Four pixels in from the item's left edge, at its vertical centre, so the press lands inside
    // the row even when the row is wider than its text. For a rect starting at x 0 with centre y
    // 9, the point is (4, 9).
    static QPoint Spot(QListWidget* list, QListWidgetItem* item) {
        const QRect rect = list->visualItemRect(item);
        return QPoint(rect.left() + 4, rect.center().y());
    }
    void Click(QListWidget* list, const std::string& name) {
        QListWidgetItem* item = Find(list, name);
        // ASSERT in this void helper returns only from the helper, so the failure is recorded and
        // the test goes on with the next step.
        ASSERT_NE(item, nullptr) << name;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Spot(list, item));
    }
    void DoubleClick(QListWidget* list, const std::string& name) {
        QListWidgetItem* item = Find(list, name);
        ASSERT_NE(item, nullptr) << name;
        // A first click selects the item, as the first half of a user's double click would, before
        // mouseDClick sends the double click itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Spot(list, item));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Spot(list, item));
    }

    // One step of a sequence: ">> NAME" clicks NAME on the left then ">>"; "<< NAME" likewise
    // on the right; ">>" or "<<" alone presses the button as things are; "dbl-left NAME" and
    // "dbl-right NAME" double-click a name; "all" presses "All in order".
    void Do(const std::string& step) {
        // The verb runs up to the first space, or is the whole step when there is none: ">> A.uue"
        // gives ">>", while "all" gives "all".
        const std::string verb = step.substr(0, step.find(' '));
        // Everything after the first space, so a name may itself contain spaces; a bare ">>" gives
        // an empty name and only presses the button.
        const std::string name = step.size() > verb.size() ? step.substr(verb.size() + 1) : "";
        // Selecting comes before pressing because the move buttons act on whatever is selected at
        // the moment of the press.
        if (verb == ">>" && !name.empty()) Click(left, name);
        if (verb == "<<" && !name.empty()) Click(right, name);
        if (verb == ">>") QTest::mouseClick(moveRight, Qt::LeftButton);
        if (verb == "<<") QTest::mouseClick(moveLeft, Qt::LeftButton);
        if (verb == "dbl-left") DoubleClick(left, name);
        if (verb == "dbl-right") DoubleClick(right, name);
        if (verb == "all") QTest::mouseClick(allInOrder, Qt::LeftButton);
    }

    // Names in row order, read from the stored bytes rather than from the shown text.
    static Names Contents(QListWidget* list) {
        Names names;
        for (int row = 0; row < list->count(); ++row)
            names.push_back(list->item(row)->data(Qt::UserRole).toByteArray().toStdString());
        return names;
    }
    static std::string Selected(QListWidget* list) {
        const auto items = list->selectedItems();
        // Only the first selected item counts; an empty selection gives "".
        return items.isEmpty() ? "" : items.first()->data(Qt::UserRole).toByteArray().toStdString();
    }

    // Held by reference, so the driver must not outlive the dialog; the dialog also owns the
    // widgets the pointers below refer to.
    CPartOrderDialog& dialog;
    QListWidget* left;
    QListWidget* right;
    QPushButton* moveRight;
    QPushButton* moveLeft;
    QPushButton* allInOrder;
};

// The four ways a case closes the dialog; OK and Enter accept it, Cancel and Escape reject it.
enum class Finish { OkButton, EnterKey, CancelButton, EscapeKey };

// One sequence: `given` goes to the constructor in that order, and each entry of `steps` goes to
// OrderDialogDriver::Do.
struct OrderCase {
    const char* name;
    Names given;
    std::vector<std::string> steps;
    // The state after the steps: lists, selections ("" for none), which moves are enabled
    // ("All in order" is enabled exactly when ">>" is: while names are left on the left).
    Names left, right;
    std::string leftSelected, rightSelected;
    bool canMoveRight, canMoveLeft;
    Finish finish;
    // Names{} means accepted with nothing ordered, which differs from std::nullopt, where the
    // result must be Rejected.
    std::optional<Names> returned;  // nothing for Rejected
};

// Checks that a name far longer than the list is wide is neither cut short nor mangled when it is
// moved and returned.
const std::string kLong = std::string(290, 'x') + "-part1.uue";  // 300 characters

// clang-format off
const OrderCase kOrderCases[] = {
    {"at the start",
     {"b.uue", "A.uue", "c.uue"}, {},
     {"A.uue", "b.uue", "c.uue"}, {}, "A.uue", "", true, false,
     Finish::OkButton, Names{}},
    {"all moved in a chosen order",
     {"b.uue", "A.uue", "c.uue"}, {">> c.uue", ">> A.uue", ">> b.uue"},
     {}, {"c.uue", "A.uue", "b.uue"}, "", "c.uue", false, true,
     Finish::OkButton, Names{"c.uue", "A.uue", "b.uue"}},
    {"after one move the first on the left is selected",
     {"b.uue", "A.uue", "c.uue"}, {"dbl-left b.uue"},
     {"A.uue", "c.uue"}, {"b.uue"}, "A.uue", "", true, true,
     Finish::EnterKey, Names{"b.uue"}},
    {"<< with nothing selected on the right changes nothing",
     {"b.uue", "A.uue", "c.uue"}, {">> c.uue", "<<"},
     {"A.uue", "b.uue"}, {"c.uue"}, "A.uue", "", true, true,
     Finish::OkButton, Names{"c.uue"}},
    {"a move back sorts in and selects the first on the right",
     {"b.uue", "A.uue", "c.uue"}, {">> A.uue", ">> b.uue", "<< A.uue"},
     {"A.uue", "c.uue"}, {"b.uue"}, "c.uue", "b.uue", true, true,
     Finish::OkButton, Names{"b.uue"}},
    {"everything back disables << and selects the first on the left",
     {"b.uue", "A.uue", "c.uue"},
     {">> c.uue", ">> A.uue", ">> b.uue", "<< c.uue", "<< A.uue", "<< b.uue"},
     {"A.uue", "b.uue", "c.uue"}, {}, "A.uue", "", true, false,
     Finish::OkButton, Names{}},
    {"double clicks move both ways",
     {"b.uue", "A.uue", "c.uue"}, {"dbl-left c.uue", "dbl-left b.uue", "dbl-right c.uue"},
     {"A.uue", "c.uue"}, {"b.uue"}, "A.uue", "b.uue", true, true,
     Finish::OkButton, Names{"b.uue"}},
    {"cancel returns nothing",
     {"b.uue", "A.uue"}, {">> A.uue"},
     {"b.uue"}, {"A.uue"}, "b.uue", "", true, true,
     Finish::CancelButton, std::nullopt},
    {"escape returns nothing",
     {"b.uue", "A.uue"}, {">> A.uue", ">> b.uue"},
     {}, {"A.uue", "b.uue"}, "", "A.uue", false, true,
     Finish::EscapeKey, std::nullopt},
    {"a long name is carried whole",
     {"z.uue", kLong}, {">> " + kLong},
     {"z.uue"}, {kLong}, "z.uue", "", true, true,
     Finish::OkButton, Names{kLong}},
    {"names that are not text are carried as bytes",
     {"p\xe9.uue", "q.uue"}, {">> q.uue", ">> p\xe9.uue"},
     {}, {"q.uue", "p\xe9.uue"}, "", "q.uue", false, true,
     Finish::OkButton, Names{"q.uue", "p\xe9.uue"}},
    {"numbers in names are compared as numbers, case and leading zeros ignored",
     {"photo10.uue", "Photo2.uue", "photo1.uue", "photo01.uue", "photo100.uue"}, {},
     {"photo1.uue", "photo01.uue", "Photo2.uue", "photo10.uue", "photo100.uue"}, {},
     "photo1.uue", "", true, false,
     Finish::OkButton, Names{}},
    {"All in order moves every name in the left list's order",
     {"p3.uue", "p10.uue", "p2.uue"}, {"all"},
     {}, {"p2.uue", "p3.uue", "p10.uue"}, "", "p2.uue", false, true,
     Finish::EnterKey, Names{"p2.uue", "p3.uue", "p10.uue"}},
    {"All in order puts the rest after the names already ordered",
     {"p3.uue", "p10.uue", "p2.uue", "p1.uue"}, {">> p10.uue", ">> p1.uue", "all"},
     {}, {"p10.uue", "p1.uue", "p2.uue", "p3.uue"}, "", "p10.uue", false, true,
     Finish::OkButton, Names{"p10.uue", "p1.uue", "p2.uue", "p3.uue"}},
    {"a name moved back goes to its natural place and All in order is offered again",
     {"p3.uue", "p10.uue", "p2.uue"}, {"all", "<< p10.uue", "<< p2.uue"},
     {"p2.uue", "p10.uue"}, {"p3.uue"}, "", "p3.uue", true, true,
     Finish::OkButton, Names{"p3.uue"}},
    {"All in order then Cancel returns nothing",
     {"p3.uue", "p10.uue"}, {"all"},
     {}, {"p3.uue", "p10.uue"}, "", "p3.uue", false, true,
     Finish::EscapeKey, std::nullopt},
};
// clang-format on

TEST(PartOrderDialog, MoveSequences) {
    // Each row gets its own dialog, so no selection or move carries over to the next row. In "a
    // move back sorts in", the lists start as left {A, b, c}; moving A and then b leaves left {c}
    // and right {A, b}; moving A back puts it before c, which gives left {A, c} and right {b}.
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        CPartOrderDialog dialog(c.given);
        dialog.show();
        // The items have no on-screen rectangles to click until the window has been exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        OrderDialogDriver ui(dialog);
        for (const std::string& step : c.steps) ui.Do(step);

        EXPECT_EQ(ui.Contents(ui.left), c.left);
        EXPECT_EQ(ui.Contents(ui.right), c.right);
        EXPECT_EQ(ui.Selected(ui.left), c.leftSelected);
        EXPECT_EQ(ui.Selected(ui.right), c.rightSelected);
        EXPECT_EQ(ui.moveRight->isEnabled(), c.canMoveRight);
        EXPECT_EQ(ui.moveLeft->isEnabled(), c.canMoveLeft);
        // "All in order" follows the same enabled rule as ">>", so it is checked against the same
        // expected value.
        EXPECT_EQ(ui.allInOrder->isEnabled(), c.canMoveRight);

        switch (c.finish) {
            case Finish::OkButton:
                QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
                break;
            case Finish::EnterKey:
                QTest::keyClick(&dialog, Qt::Key_Return);
                break;
            case Finish::CancelButton:
                QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
                break;
            case Finish::EscapeKey:
                QTest::keyClick(&dialog, Qt::Key_Escape);
                break;
        }
        EXPECT_FALSE(dialog.isVisible());
        // Accepted exactly when the row expects a returned list.
        EXPECT_EQ(dialog.result(), c.returned ? QDialog::Accepted : QDialog::Rejected);
        // After Cancel or Escape, Ordered() must be empty even when the right list still holds
        // names; the "cancel returns nothing" row ends with A.uue on the right.
        EXPECT_EQ(dialog.Ordered(), c.returned.value_or(Names{}));
    }
}

// Checks the fixed texts: window title, labels, button captions, and OK as the default button.
TEST(PartOrderDialog, Texts) {
    CPartOrderDialog dialog({"part2.uue", "Part1.uue", "part3.uue"});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Select files");
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(
        "Move files from the unordered list to the ordered list.  This allows you to "
        "correctly sequence the files to be decoded."));
    EXPECT_TRUE(labels.contains("Unorderd source files."));
    EXPECT_TRUE(labels.contains("Ordered source files."));
    EXPECT_TRUE(dialog.findChild<QPushButton*>("okButton")->isDefault());
    EXPECT_EQ(dialog.findChild<QPushButton*>("moveRightButton")->text(), ">>");
    EXPECT_EQ(dialog.findChild<QPushButton*>("moveLeftButton")->text(), "<<");
    EXPECT_EQ(dialog.findChild<QPushButton*>("allInOrderButton")->text(), "All in order");
    OrderDialogDriver ui(dialog);
    // One name is moved across before the grab, so that both lists hold something.
    ui.Do(">> part2.uue");
    GrabIfAsked(dialog, "part_order_dialog");
}

// Parts whose names are not UTF-8 are listed with those bytes escaped, so two names that differ
// only in them are told apart, and come back with their bytes.
TEST(PartOrderDialog, NamesThatAreNotUtf8AreShownEscapedAndReturnedWhole) {
    // Three names that differ only in one byte that is not UTF-8 and in their number.
    CPartOrderDialog dialog({"caf\xe9 2.uue", "caf\xe9 1.uue", "caf\xe8 1.uue"});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* left = dialog.findChild<QListWidget*>("unorderedList");
    ASSERT_NE(left, nullptr);
    QStringList shown;
    for (int row = 0; row < left->count(); ++row) shown << left->item(row)->text();
    // The left list comes sorted by the escaped text: the differing byte first, then 1 before 2.
    // The backslash escapes keep the names apart on screen.
    EXPECT_EQ(shown, (QStringList{"caf\\350 1.uue", "caf\\351 1.uue", "caf\\351 2.uue"}));
    GrabIfAsked(dialog, "part_order_dialog_not_utf8");
    auto* all = dialog.findChild<QPushButton*>("allInOrderButton");
    // "All in order" moves all three in the left list's order; after OK, Ordered() must give back
    // the original raw bytes, not the escaped text.
    QTest::mouseClick(all, Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.Ordered(), (Names{"caf\xe8 1.uue", "caf\xe9 1.uue", "caf\xe9 2.uue"}));
}

// Enter means OK wherever the focus is among the move buttons: pressing ">>" until it disables
// itself passes the focus on to "<<", which must not become the default button.
TEST(PartOrderDialog, EnterConfirmsWhileTheFocusIsOnAMoveButton) {
    // Each move button is tried in turn as the one that starts with the focus.
    for (const char* first : {"moveRightButton", "allInOrderButton", "moveLeftButton"}) {
        SCOPED_TRACE(first);
        CPartOrderDialog dialog({"b.uue", "a.uue"});
        dialog.show();
        dialog.activateWindow();
        // setFocus below only takes effect in an active window, so the test waits for activation
        // rather than just exposure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        OrderDialogDriver ui(dialog);
        auto* ok = dialog.findChild<QPushButton*>("okButton");
        QPushButton* button = dialog.findChild<QPushButton*>(first);
        // "<<" is disabled until a name is on the right and selected there, so one name is moved
        // across and clicked first.
        if (button == ui.moveLeft) {
            ui.Do(">> a.uue");
            ui.Click(ui.right, "a.uue");
        }
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(button->isDefault());
        // Space presses the focused button; the last press disables it and the focus moves on.
        while (button->isEnabled()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_NE(QApplication::focusWidget(), button);
        for (QPushButton* move : {ui.moveRight, ui.moveLeft, ui.allInOrder})
            EXPECT_FALSE(move->isDefault()) << move->objectName().toStdString();
        EXPECT_TRUE(ok->isDefault());

        // Taken before Enter, to check that Enter only closes the dialog and moves nothing.
        const Names right = ui.Contents(ui.right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Ordered(), right);
        EXPECT_EQ(ui.Contents(ui.right), right);  // Enter moved no name
    }
}

// What a part's text says of its place: part `number` of `total` of one set ("" key: nothing).
tavrel::PartEvidence Evidence(const std::string& name, int number, int total,
                              const char* key = "k") {
    // A part with a number of 0 gets an empty key and kNone as its source, so it carries no
    // evidence at all; any positive number gets the given key and kSubject.
    tavrel::PartEvidence part;
    part.place.path = name;
    part.key = number > 0 ? key : "";
    part.source = number > 0 ? tavrel::EvidenceSource::kSubject : tavrel::EvidenceSource::kNone;
    part.number = number;
    part.total = total;
    return part;
}

// `numbers` runs parallel to `names` and must have at least as many entries, because it is indexed
// by the same i.
std::vector<tavrel::PartEvidence> EvidenceOf(const Names& names, const std::vector<int>& numbers,
                                             int total) {
    std::vector<tavrel::PartEvidence> parts;
    // Read from the files, which lie in a folder that the names shown leave out.
    for (std::size_t i = 0; i < names.size(); ++i)
        parts.push_back(Evidence("/home/anna/news/" + names[i], numbers[i], total));
    return parts;
}

// The text of the label that reports gaps and clashes; the cases expect "" when there is nothing
// to report.
std::string MissingLine(const CPartOrderDialog& dialog) {
    return dialog.findChild<QLabel*>("missingLabel")->text().toStdString();
}

// `numbers` and `total` feed EvidenceOf, while `line` is the missing-parts text expected after the
// steps.
struct EvidenceCase {
    const char* name;
    Names given;
    std::vector<int> numbers;  // 0: the part says nothing
    int total;
    std::vector<std::string> steps;
    Names left, right;
    std::string line;
};

// clang-format off
const EvidenceCase kEvidenceCases[] = {
    {"placed parts arrive on the right in their order, the others stay left",
     {"x3.eml", "x1.eml", "zz.txt", "x2.eml", "x5.eml"}, {3, 1, 0, 2, 5}, 5, {},
     {"zz.txt"}, {"x1.eml", "x2.eml", "x3.eml", "x5.eml"}, "part 4 of 5 missing"},
    {"the line follows the names moved",
     {"x3.eml", "x1.eml", "zz.txt", "x2.eml", "x5.eml"}, {3, 1, 0, 2, 5}, 5,
     {"<< x3.eml", ">> zz.txt"},
     {"x3.eml"}, {"x1.eml", "x2.eml", "x5.eml", "zz.txt"}, "parts 3-4 of 5 missing"},
    {"every part there: no line, and the left list is empty",
     {"b", "a"}, {2, 1}, 2, {}, {}, {"a", "b"}, ""},
    {"two parts claim one number: one stays left, and the line says so",
     {"p1", "p2", "q2"}, {1, 2, 2}, 2, {},
     {"q2"}, {"p1", "p2"}, "p2 and q2 both say they are part 2"},
    {"nothing known: as without evidence",
     {"b.uue", "a.uue"}, {0, 0}, 0, {}, {"a.uue", "b.uue"}, {}, ""},
};
// clang-format on

TEST(PartOrderDialog, EvidencePreOrdersThePartsAndNamesTheMissingOnes) {
    // In the first row, numbers 3, 1, 0, 2 and 5 of 5 put x1, x2, x3 and x5 on the right in that
    // order, and zz.txt stays on the left. In the second row, moving x3 back leaves parts 3 and 4
    // absent, which is reported as the range "parts 3-4 of 5".
    for (const EvidenceCase& c : kEvidenceCases) {
        SCOPED_TRACE(c.name);
        CPartOrderDialog dialog(c.given, EvidenceOf(c.given, c.numbers, c.total));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        OrderDialogDriver ui(dialog);
        for (const std::string& step : c.steps) ui.Do(step);
        EXPECT_EQ(ui.Contents(ui.left), c.left);
        EXPECT_EQ(ui.Contents(ui.right), c.right);
        EXPECT_EQ(MissingLine(dialog), c.line);
        // Each move button is enabled exactly when its source list has a name in it.
        EXPECT_EQ(ui.moveLeft->isEnabled(), !c.right.empty());
        EXPECT_EQ(ui.moveRight->isEnabled(), !c.left.empty());
        // After OK, the returned order is the right list as it stands.
        QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        EXPECT_EQ(dialog.Ordered(), c.right);
    }
}

// Alt and `letter`, as a user presses them; the button's click comes a moment later (a key
// shows the button pressed first), so this waits for `done`.
void PressKeyOf(QWidget& dialog, Qt::Key letter, const std::function<bool()>& done) {
    // The Alt+letter press is sent to the dialog; the loop then polls at most 200 times, 10 ms
    // apart, so it gives up after about two seconds.
    QTest::keyClick(&dialog, letter, Qt::AltModifier);
    for (int wait = 0; wait < 200 && !done(); ++wait) QTest::qWait(10);
    // Checked again after the wait, so a timeout names the key that never acted.
    EXPECT_TRUE(done()) << "Alt+" << QKeySequence(letter).toString().toStdString();
}

// Move Up and Move Down act on the name selected on the right, by click and by their keys
// (Alt+U, Alt+D), are enabled only when that name can move so, and never take Enter from OK.
TEST(PartOrderDialog, MoveUpAndDownReorderTheRightList) {
    const Names given = {"a", "b", "c"};
    // With evidence 1, 2 and 3 of 3, all three names start on the right in order and nothing is
    // missing.
    CPartOrderDialog dialog(given, EvidenceOf(given, {1, 2, 3}, 3));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    OrderDialogDriver ui(dialog);
    auto* up = dialog.findChild<QPushButton*>("moveUpButton");
    auto* down = dialog.findChild<QPushButton*>("moveDownButton");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->text(), "Move &Up");
    EXPECT_EQ(down->text(), "Move &Down");
    // Clears the current row, so the state with nothing selected on the right can be checked.
    ui.right->setCurrentRow(-1);
    EXPECT_FALSE(up->isEnabled());  // nothing selected
    EXPECT_FALSE(down->isEnabled());

    ui.Click(ui.right, "a");
    EXPECT_FALSE(up->isEnabled());  // the first can only go down
    EXPECT_TRUE(down->isEnabled());
    // One press moves "a" down one place and keeps it selected: {a, b, c} becomes {b, a, c}.
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(ui.Contents(ui.right), (Names{"b", "a", "c"}));
    EXPECT_EQ(ui.Selected(ui.right), "a");
    PressKeyOf(dialog, Qt::Key_D, [&] { return ui.Contents(ui.right) == Names{"b", "c", "a"}; });
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());  // the last can only go up
    // Two Alt+U presses take "a" from the bottom back to the top.
    PressKeyOf(dialog, Qt::Key_U, [&] { return ui.Contents(ui.right) == Names{"b", "a", "c"}; });
    PressKeyOf(dialog, Qt::Key_U, [&] { return ui.Contents(ui.right) == Names{"a", "b", "c"}; });
    // Reordering the right list changes no part's presence, so there is still nothing to report.
    EXPECT_EQ(MissingLine(dialog), "");

    // The focus on Move Up, Space presses it until it disables itself; Enter is still OK.
    ui.Click(ui.right, "c");
    up->setFocus();
    while (up->isEnabled()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(ui.Contents(ui.right), (Names{"c", "a", "b"}));
    EXPECT_FALSE(up->isDefault());
    EXPECT_FALSE(down->isDefault());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("okButton")->isDefault());
    // Enter reaches whatever widget now has the focus, and must still trigger OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Ordered(), (Names{"c", "a", "b"}));
}

// Saved posts named by their message ids, placed by what they say; one is missing.
TEST(PartOrderDialog, GrabWithEvidence) {
    // Parts 7, 2, 1, 3, 5 and 6 of 7 are present and notes.txt says nothing, so it stays on the
    // left. Part 4 is the one the label names.
    const Names given = {"<id-7@news>.eml", "<id-2@news>.eml", "<id-1@news>.eml", "notes.txt",
                         "<id-3@news>.eml", "<id-5@news>.eml", "<id-6@news>.eml"};
    CPartOrderDialog dialog(given, EvidenceOf(given, {7, 2, 1, 0, 3, 5, 6}, 7));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(MissingLine(dialog), "part 4 of 7 missing");
    GrabIfAsked(dialog, "part_order_dialog_evidence");
}

}  // namespace
