/*
 * Types keys into the size field of the part-size dialog and checks what the field keeps, what
 * Enter stores in m_sizeText, and what GetPartSizeKB() then returns. Other tests check the opening
 * focus and texts, and that Cancel or Escape leave an earlier m_sizeText untouched.
 */
#include "commands/part_size_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "runs/part_size.h"
#include "widget_grab.h"

namespace {

// One typed input, the field text it must leave, and the size in kilobytes reported after
// accepting.
struct SizeCase {
    const char* typed;     // keys typed into the field ("" types nothing)
    const char* field;     // what the field then holds
    std::int64_t size_kb;  // after OK
};

// The field keeps only digits: "1a2-b 3+" leaves "123". Leading zeros stay in the text, yet "007"
// reports 7. An empty field reports 0, and a number too large is reported as one more than
// tavrel::kMaxPartSizeKB.
const SizeCase kSizeCases[] = {
    {"", "", 0},       {"0", "0", 0},
    {"007", "007", 7}, {"1", "1", 1},
    {"64", "64", 64},  {"1a2-b 3+", "123", 123},
    {"xyz", "", 0},    {"99999999999999999999", "99999999999999999999", tavrel::kMaxPartSizeKB + 1},
};

TEST(PartSizeDialog, EnterConfirmsWhatWasTyped) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.typed);
        CPartSizeDialog dialog;
        dialog.show();
        dialog.activateWindow();  // no window manager does it on a bare X display
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* field = dialog.findChild<QLineEdit*>("sizeEdit");
        // Sends each character as its own key press, so characters the field rejects never reach
        // its text.
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.field);
        // Typing moved the focus into the field; Enter there confirms as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Accepting copies the field's text, unchanged, into m_sizeText.
        EXPECT_EQ(dialog.m_sizeText, c.field);
        EXPECT_EQ(dialog.GetPartSizeKB(), c.size_kb);
    }
}

TEST(PartSizeDialog, OpensWithTheFocusOnOk) {
    CPartSizeDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* ok = dialog.findChild<QPushButton*>("okButton");
    // The dialog opens with the focus on OK, not on the field.
    EXPECT_EQ(QApplication::focusWidget(), ok);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(dialog.windowTitle(), "Encoded File Size");
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("sizeEdit")->alignment() & Qt::AlignRight);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Enter the size (in kilobytes) of each encoded file."));
    EXPECT_TRUE(labels.contains("K"));
    GrabIfAsked(dialog, "part_size_dialog");

    // Enter on an untouched field accepts it with an empty text, which reports 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPartSizeKB(), 0);
}

TEST(PartSizeDialog, CancelAndEscapeLeaveTheValue) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        CPartSizeDialog dialog;
        // Set before show, so the field opens holding this text.
        dialog.m_sizeText = "16";
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* field = dialog.findChild<QLineEdit*>("sizeEdit");
        EXPECT_EQ(field->text(), "16");
        // An edit to the field that the rejection must throw away.
        QTest::keyClicks(field, "9");
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // A rejected dialog leaves both the stored text and the reported size as they were.
        EXPECT_EQ(dialog.m_sizeText, "16");
        EXPECT_EQ(dialog.GetPartSizeKB(), 16);
    }
}

}  // namespace
