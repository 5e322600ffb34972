/*
 * Tests the dialog that asks what to do with a file name that is already taken. It checks that
 * each button gives its answer with or without "Apply to all", that Enter gives Keep Both and
 * Escape gives Skip, and that the labels name the file, its folder and the numbered alternative,
 * with control characters and non-UTF-8 bytes escaped. ReplaceDialogDriver shows and activates the
 * dialog in its constructor, so each test creates the driver before sending any event.
 */
#include "commands/replace_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "widget_grab.h"

namespace {

using tavrel::ReplaceChoice;

struct ReplaceDialogDriver {
    explicit ReplaceDialogDriver(CReplaceDialog& d) : dialog(d) {
        dialog.show();
        dialog.activateWindow();  // no window manager does it on a bare X display
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    QPushButton* Button(const char* name) {
        // A missing button records a failure and returns null.
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    QString Label(const char* name) {
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        // A missing label gives an empty text, so the comparison fails instead of crashing on
        // null.
        return label ? label->text() : QString();
    }
    QCheckBox* ApplyToAll() { return dialog.findChild<QCheckBox*>("applyToAllCheck"); }
    CReplaceDialog& dialog;
};

TEST(ReplaceDialog, EachButtonGivesItsAnswerWithOrWithoutApplyToAll) {
    // Each button's object name and the choice it must report.
    const struct {
        const char* button;
        ReplaceChoice choice;
    } rows[] = {{"replaceButton", ReplaceChoice::kReplace},
                {"keepBothButton", ReplaceChoice::kKeepBoth},
                {"skipButton", ReplaceChoice::kSkip}};
    for (const auto& row : rows) {
        for (const bool all : {false, true}) {
            SCOPED_TRACE(std::string(row.button) + (all ? " for all" : ""));
            CReplaceDialog dialog("/home/anna/mail/notes.txt");
            ReplaceDialogDriver drive(dialog);
            ASSERT_NE(drive.ApplyToAll(), nullptr);
            EXPECT_FALSE(drive.ApplyToAll()->isChecked());
            if (all) {
                // On its box: the check box spans the dialog, its text only part of it.
                QTest::mouseClick(drive.ApplyToAll(), Qt::LeftButton, {},
                                  QPoint(6, drive.ApplyToAll()->height() / 2));
            }
            QTest::mouseClick(drive.Button(row.button), Qt::LeftButton);
            // All three buttons accept the dialog; only Answer().choice tells them apart.
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.Answer().choice, row.choice);
            EXPECT_EQ(dialog.Answer().apply_to_all, all);
        }
    }
}

// Enter takes the default, Keep Both; Escape skips. Neither loses a file.
TEST(ReplaceDialog, EnterKeepsBothAndEscapeSkips) {
    const struct {
        Qt::Key key;
        ReplaceChoice choice;
    } rows[] = {{Qt::Key_Return, ReplaceChoice::kKeepBoth}, {Qt::Key_Escape, ReplaceChoice::kSkip}};
    for (const auto& row : rows) {
        CReplaceDialog dialog("notes.txt");
        ReplaceDialogDriver drive(dialog);
        // Keep Both holds the focus at opening, so Enter, sent to the focused widget, presses it.
        EXPECT_EQ(QApplication::focusWidget(), drive.Button("keepBothButton"));
        QTest::keyClick(QApplication::focusWidget(), row.key);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Answer().choice, row.choice) << row.key;
        // A key press never ticks "Apply to all".
        EXPECT_FALSE(dialog.Answer().apply_to_all);
    }
}

TEST(ReplaceDialog, NamesTheFileItsFolderAndTheNumberedName) {
    {
        // The full path is split into the file's name and its folder for the question label.
        CReplaceDialog dialog("/home/anna/mail/minutes.pdf");
        ReplaceDialogDriver drive(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Replace File");
        EXPECT_EQ(drive.Label("questionLabel"),
                  "A file named \u201cminutes.pdf\u201d is already in /home/anna/mail.");
        // The alternative name puts " (1)" before the extension.
        EXPECT_TRUE(drive.Label("choicesLabel").contains("\u201cminutes (1).pdf\u201d"));
        EXPECT_EQ(drive.ApplyToAll()->text(), "Apply to all");
        EXPECT_EQ(drive.Button("replaceButton")->text(), "Replace");
        EXPECT_EQ(drive.Button("keepBothButton")->text(), "Keep Both");
        EXPECT_EQ(drive.Button("skipButton")->text(), "Skip");
        GrabIfAsked(dialog, "replace_dialog");
    }
    // A name from a text is shown with its control characters escaped.
    CReplaceDialog dialog("evil\033]0;title\a.txt");
    ReplaceDialogDriver drive(dialog);
    EXPECT_EQ(drive.Label("questionLabel"),
              "A file named \u201cevil\\033]0;title\\a.txt\u201d is already in the current "
              "folder.");
}

// A name or folder that is not UTF-8 is shown with those bytes escaped, as the log shows it:
// each byte stays told apart instead of becoming one replacement character.
TEST(ReplaceDialog, ANameThatIsNotUtf8IsShownWithItsBytesEscaped) {
    // Both the folder and the file name carry a byte that is not UTF-8.
    CReplaceDialog dialog("/home/anna/d\xff/caf\xe9.txt");
    ReplaceDialogDriver drive(dialog);
    EXPECT_EQ(drive.Label("questionLabel"),
              "A file named \u201ccaf\\351.txt\u201d is already in /home/anna/d\\377.");
    // The numbered name is built from the raw name and escaped in the same way.
    EXPECT_TRUE(drive.Label("choicesLabel").contains("\u201ccaf\\351 (1).txt\u201d"))
        << drive.Label("choicesLabel").toStdString();
    GrabIfAsked(dialog, "replace_dialog_not_utf8");
}

}  // namespace
