// The main window: title, fixed size, menus, accelerators, status bar, About and help.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QWhatsThis>

#include "app/about_box.h"
#include "app/frame_status_bar.h"
#include "app/help_window.h"
#include "app_fixture.h"
#include "settings/settings_store.h"

namespace {

// Turns a menu into its item texts in order, with "-" for each separator, so a whole menu can be
// compared to one vector such as {"&Encode", ..., "-", "E&xit"}; the mnemonic ampersands stay in
// the texts.
std::vector<std::string> MenuTexts(QMenu* menu) {
    std::vector<std::string> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

// The text of the status bar's prompt pane; the tests treat "For Help, press F1" as its idle text.
QString Prompt(CMainFrame& frame) {
    return frame.StatusPanes()->Prompt();
}

// The visible top-level windows other than `frame`.
int OtherVisibleWindows(QWidget* frame) {
    int count = 0;
    // Only visible windows count, so a dialog that is closed but not yet deleted is not counted; a
    // result of 0 after a command means it left no window open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != frame && w->isVisible()) ++count;
    }
    return count;
}

// The title stays the bare "Tavrel" at start, after Ctrl+N and after Ctrl+O; no document name is
// ever added to it.
TEST_F(AppTest, TitleIsTavrelAtStartAfterFileNewAndAfterFileOpen) {
    EXPECT_EQ(Frame().windowTitle(), "Tavrel");
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Frame().windowTitle(), "Tavrel");

    const std::string opened = folder / "notes.txt";
    gui_support::WriteFile(opened, "some text\n");
    // Queues the path that the fake chooser returns the next time a file dialog is asked for;
    // dialogs.choosersShown records each request the frame made.
    dialogs.choices.push_back({opened});
    QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.choosersShown.size(), 1u);
    // File Open asks the chooser for a single file, not a selection of several.
    EXPECT_FALSE(dialogs.choosersShown[0].multiple);
    EXPECT_EQ(Frame().windowTitle(), "Tavrel");
    // Opening reads nothing into the log.
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AppTest, FileOpenOfAFileThatCannotBeOpenedSaysSo) {
    // The chooser returns a path that does not exist; the message joins the path and the system's
    // error text with ": ".
    dialogs.choices.push_back({folder / "missing.txt"});
    QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "File could not be opened " + (folder / "missing.txt") +
                                       ": No such file or directory");
}

TEST_F(AppTest, WindowCannotBeResizedOrMaximizedButCanBeMinimized) {
    const QRect before = Frame().geometry();
    // Equal minimum and maximum sizes fix the size, which is why the resize and the maximize below
    // leave the geometry as it was.
    EXPECT_EQ(Frame().minimumSize(), Frame().maximumSize());
    EXPECT_FALSE(Frame().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Frame().windowFlags() & Qt::WindowMinimizeButtonHint);

    Frame().resize(before.width() + 80, before.height() + 60);
    EXPECT_EQ(Frame().geometry(), before);
    Frame().showMaximized();
    // Maximize and minimize go through the window system and settle later, so the state is polled
    // instead of being read at once.
    EXPECT_TRUE(gui_support::Eventually([&] { return !Frame().isMaximized(); }));
    EXPECT_EQ(Frame().geometry().size(), before.size());

    Frame().showMinimized();
    EXPECT_TRUE(gui_support::Eventually([&] { return Frame().isMinimized(); }));
    Frame().showNormal();
    EXPECT_TRUE(gui_support::Eventually([&] { return !Frame().isMinimized(); }));
}

TEST_F(AppTest, MenusHoldTheirItemsInOrder) {
    const QList<QAction*> bar = Frame().menuBar()->actions();
    // The bar holds exactly two menus, File and Help.
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Help");
    const std::vector<std::string> file = {
        "&Encode", "Encode Multipart", "&Decode", "Decode Multipart", "Decode &All...", "-",
        "E&xit"};
    const std::vector<std::string> help = {"&Help Topics", "-", "&Setup", "&About tavrel..."};
    EXPECT_EQ(MenuTexts(bar[0]->menu()), file);
    EXPECT_EQ(MenuTexts(bar[1]->menu()), help);
    // No menu item carries a shortcut of its own; the keys sit on the frame's actions, which the
    // next test counts.
    for (QAction* item : bar[0]->menu()->actions() + bar[1]->menu()->actions()) {
        EXPECT_TRUE(item->shortcuts().isEmpty()) << item->text().toStdString();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
}

// A key sequence in QKeySequence's portable text form, and the objectName of the action it must
// trigger.
struct KeyRow {
    const char* keys;
    const char* action;
};

TEST_F(AppTest, AcceleratorsLeadToTheirCommands) {
    const KeyRow rows[] = {
        {"Ctrl+C", "editCopyAction"},      {"Ctrl+N", "fileNewAction"},
        {"Ctrl+O", "fileOpenAction"},      {"Ctrl+S", "fileSaveAction"},
        {"Ctrl+V", "editPasteAction"},     {"Alt+Backspace", "editUndoAction"},
        {"Shift+Del", "editCutAction"},    {"F1", "helpAction"},
        {"Shift+F1", "contextHelpAction"}, {"F6", "nextPaneAction"},
        {"Shift+F6", "prevPaneAction"},    {"Ctrl+Ins", "editCopyAction"},
        {"Shift+Ins", "editPasteAction"},  {"Ctrl+X", "editCutAction"},
        {"Ctrl+Z", "editUndoAction"},
    };
    int keys = 0;
    // Sums the shortcuts over every action of the frame. The 15 keys in the table are distinct, so
    // a total of 15 with each row found means no action holds a key outside the table.
    for (QAction* action : Frame().actions()) keys += static_cast<int>(action->shortcuts().size());
    EXPECT_EQ(keys, 15);
    for (const KeyRow& row : rows) {
        QAction* action = Action(row.action);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->shortcuts().contains(QKeySequence(QString::fromLatin1(row.keys))))
            << row.keys << " is not a key of " << row.action;
    }
}

TEST_F(AppTest, EditSaveAndPaneKeysAreTakenAndChangeNothing) {
    // A baseline line; after each key below, the log must still hold exactly this.
    View().LogLine("a line");
    const QKeySequence keys[] = {
        QKeySequence(Qt::CTRL | Qt::Key_C),
        QKeySequence(Qt::CTRL | Qt::Key_X),
        QKeySequence(Qt::CTRL | Qt::Key_V),
        QKeySequence(Qt::CTRL | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::Key_Insert),
        QKeySequence(Qt::SHIFT | Qt::Key_Insert),
        QKeySequence(Qt::SHIFT | Qt::Key_Delete),
        QKeySequence(Qt::ALT | Qt::Key_Backspace),
        QKeySequence(Qt::Key_F6),
        QKeySequence(Qt::SHIFT | Qt::Key_F6),
        QKeySequence(Qt::CTRL | Qt::Key_S),
    };
    for (const QKeySequence& key : keys) {
        QAction* taker = nullptr;
        for (QAction* action : Frame().actions()) {
            // If several actions held the key, the last one would win; the previous test checks
            // that each key sits on one action.
            if (action->shortcuts().contains(key)) taker = action;
        }
        ASSERT_NE(taker, nullptr) << key.toString().toStdString();
        // The spy proves the key reached its action, so "changes nothing" cannot pass just because
        // the key was lost.
        QSignalSpy triggered(taker, &QAction::triggered);
        QTest::keySequence(&Frame(), key);
        EXPECT_EQ(triggered.count(), 1) << key.toString().toStdString();
        EXPECT_EQ(Log(), std::vector<std::string>{"a line"});
        EXPECT_EQ(Frame().windowTitle(), "Tavrel");
        // None of these keys may open a dialog or any other window.
        EXPECT_EQ(OtherVisibleWindows(&Frame()), 0);
    }
    EXPECT_TRUE(dialogs.choosersShown.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AppTest, FileNewReadsTheDefaultFoldersAgainAndKeepsTheLog) {
    View().LogLine("kept");
    // Empty before File New. WriteDefaultDirectories stores the defaults that Ctrl+N then reads
    // back into the document, and the log is left as it was.
    EXPECT_EQ(Doc().m_encodeDir, "");
    WriteDefaultDirectories({"/srv/to-encode", "/srv/to-decode"});
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Doc().m_encodeDir, "/srv/to-encode");
    EXPECT_EQ(Doc().m_decodeDir, "/srv/to-decode");
    EXPECT_EQ(Log(), std::vector<std::string>{"kept"});
}

// menu and action are objectNames. An empty prompt means the pane goes blank while that item is
// highlighted.
struct PromptRow {
    const char* menu;
    const char* action;
    const char* prompt;
    const char* contrast;  // an item of the same menu with another prompt, hovered first
};

TEST_F(AppTest, StatusBarShowsThePromptOfTheHighlightedItemAndTheIdleTextAfterwards) {
    // Each contrast has a prompt that differs from its row's prompt, for example "UUDecode a file"
    // against an empty one, so a pane that never changes cannot pass.
    const PromptRow rows[] = {
        {"fileMenu", "encodeAction", "", "decodeAction"},
        {"fileMenu", "encodeMultipartAction", "", "decodeAction"},
        {"fileMenu", "decodeAction", "UUDecode a file", "encodeAction"},
        {"fileMenu", "decodeMultipartAction", "", "decodeAction"},
        {"fileMenu", "decodeAllAction",
         "Decode every file found in a folder, mailboxes or saved articles", "encodeAction"},
        {"fileMenu", "exitAction", "Quit the application; prompts to save documents",
         "encodeAction"},
        {"helpMenu", "helpTopicsAction", "List Help topics", "setupAction"},
        {"helpMenu", "setupAction", "", "helpTopicsAction"},
        {"helpMenu", "aboutAction", "Display program information, version number and copyright",
         "setupAction"},
    };
    // Polls, because hover and status-tip updates arrive through the event loop.
    const auto PromptBecomes = [this](const QString& text) {
        return gui_support::Eventually([&] { return Prompt(Frame()) == text; });
    };
    EXPECT_EQ(Prompt(Frame()), "For Help, press F1");
    for (const PromptRow& row : rows) {
        SCOPED_TRACE(row.action);
        auto* menu = Frame().findChild<QMenu*>(QString::fromLatin1(row.menu));
        ASSERT_NE(menu, nullptr);
        QMenuBar* bar = Frame().menuBar();
        // A menu takes no hover from a pointer that has not moved since it opened.
        QTest::mouseMove(&View(), View().rect().center());
        // Opens the menu by clicking the centre of its title on the menu bar.
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(gui_support::Eventually([&] { return menu->isVisible(); }));

        QAction* contrast = Action(row.contrast);
        QTest::mouseMove(menu, menu->actionGeometry(contrast).center());
        // The pane must show the contrast item's own status tip before the row's item is hovered.
        EXPECT_TRUE(PromptBecomes(contrast->statusTip())) << Prompt(Frame()).toStdString();
        QTest::mouseMove(menu, menu->actionGeometry(Action(row.action)).center());
        EXPECT_TRUE(PromptBecomes(row.prompt)) << Prompt(Frame()).toStdString();

        // The first Esc closes the menu and the second leaves the menu bar; the pane must then
        // return to the idle text.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
        ASSERT_TRUE(gui_support::Eventually([&] { return !menu->isVisible(); }));
        EXPECT_TRUE(PromptBecomes("For Help, press F1")) << Prompt(Frame()).toStdString();
    }
}

// Alt+F opens the File menu with its first item highlighted; Esc closes the menu and leaves its
// title marked on the menu bar; a second Esc leaves the menu bar.
struct MenuKeyRow {
    Qt::Key key;
    const char* menu;
    const char* prompt;  // of the item highlighted when the menu opens
};
// Lets gtest name each parameter by its menu's objectName in test output, instead of dumping the
// struct's bytes.
void PrintTo(const MenuKeyRow& row, std::ostream* os) {
    *os << row.menu;
}

// One run per MenuKeyRow from INSTANTIATE_TEST_SUITE_P below.
class MenuClosedFromTheKeyboard : public AppTest,
                                  public ::testing::WithParamInterface<MenuKeyRow> {};

TEST_P(MenuClosedFromTheKeyboard, StatusBarShowsTheIdleTextAgain) {
    const MenuKeyRow row = GetParam();
    const auto PromptBecomes = [this](const QString& text) {
        return gui_support::Eventually([&] { return Prompt(Frame()) == text; });
    };
    auto* menu = Frame().findChild<QMenu*>(QString::fromLatin1(row.menu));
    QTest::keyClick(&Frame(), row.key, Qt::AltModifier);
    ASSERT_TRUE(gui_support::Eventually([&] { return menu->isVisible(); }));
    // The first item is highlighted on opening: File's Encode has no prompt, so the pane is blank;
    // Help's Help Topics shows "List Help topics".
    EXPECT_TRUE(PromptBecomes(row.prompt)) << Prompt(Frame()).toStdString();

    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(gui_support::Eventually([&] { return !menu->isVisible(); }));
    EXPECT_TRUE(PromptBecomes("For Help, press F1")) << Prompt(Frame()).toStdString();
    QTest::keyClick(Frame().menuBar(), Qt::Key_Escape);
    QApplication::processEvents();  // what the key set going has run
    // Read once rather than polled, since the pending events were run just above.
    EXPECT_EQ(Prompt(Frame()), "For Help, press F1");
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuClosedFromTheKeyboard,
                         ::testing::Values(MenuKeyRow{Qt::Key_F, "fileMenu", ""},
                                           MenuKeyRow{Qt::Key_H, "helpMenu", "List Help topics"}));

TEST_F(AppTest, LockPanesShowWhileTheirLocksAreOn) {
    FrameStatusBar* bar = Frame().StatusPanes();
    auto* caps = bar->findChild<QLabel*>("capsPane");
    auto* num = bar->findChild<QLabel*>("numPane");
    auto* scroll = bar->findChild<QLabel*>("scrollPane");
    ASSERT_TRUE(caps && num && scroll);
    // The offscreen platform can't tell the locks' states: the panes stay blank.
    EXPECT_EQ(caps->text(), "");

    LockKeys state;
    // Replaces the platform's query with a lambda that reads `state` by reference, so setting
    // `state` before each key press decides what the panes show next.
    bar->SetLockKeySource([&state] { return std::optional<LockKeys>(state); });
    state = {true, false, true};
    // After the lock key the panes show the values from `state`: caps and scroll are on and num is
    // blank; the next press flips all three.
    QTest::keyClick(&Frame(), Qt::Key_CapsLock);
    EXPECT_EQ(caps->text(), "CAP");
    EXPECT_EQ(num->text(), "");
    EXPECT_EQ(scroll->text(), "SCRL");
    state = {false, true, false};
    QTest::keyClick(&Frame(), Qt::Key_NumLock);
    EXPECT_EQ(caps->text(), "");
    EXPECT_EQ(num->text(), "NUM");
    EXPECT_EQ(scroll->text(), "");
}

TEST_F(AppTest, AboutOpensANewModalBoxEachTimeAndOkClosesIt) {
    View().LogLine("before");
    // Two rounds, so each opening of About must bring up a fresh modal box with the same content.
    for (int round = 0; round < 2; ++round) {
        bool seen = false;
        // The handler runs on the next modal window, before Pick returns; `seen` is checked
        // afterwards to prove the box came up at all.
        gui_support::OnNextModal([&seen](QWidget* modal) {
            auto* box = qobject_cast<CAboutBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "About Tavrel");
            EXPECT_EQ(box->findChild<QLabel*>("versionLabel")->text(), "Tavrel Version 1.6");
            EXPECT_FALSE(box->findChild<QLabel*>("copyrightLabel")->text().isEmpty());
            EXPECT_FALSE(box->findChild<QLabel*>("contactLabel")->text().isEmpty());
            EXPECT_FALSE(box->findChild<QLabel*>("iconLabel")->pixmap().isNull());
            EXPECT_TRUE(box->isModal());
            QTest::mouseClick(box->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        });
        Pick("aboutAction");
        EXPECT_TRUE(seen);
        // After OK, no box or other window stays visible.
        EXPECT_EQ(OtherVisibleWindows(&Frame()), 0);
    }
    // About writes nothing to the log.
    EXPECT_EQ(Log(), std::vector<std::string>{"before"});
}

TEST_F(AppTest, F1OpensTheHelpOnTheLogAndHelpTopicsOnItsContents) {
    // Focus on the log view decides the page F1 opens, log.html here.
    View().setFocus();
    QTest::keyClick(&Frame(), Qt::Key_F1);
    ASSERT_NE(Frame().Help(), nullptr);
    EXPECT_TRUE(gui_support::Eventually([&] { return Frame().Help()->isVisible(); }));
    EXPECT_EQ(Frame().Help()->Browser()->source().fileName(), "log.html");

    Pick("helpTopicsAction");
    // Help Topics turns the help window to the contents page, index.html.
    EXPECT_EQ(Frame().Help()->Browser()->source().fileName(), "index.html");
}

TEST_F(AppTest, F1OnAHighlightedMenuItemOpensThatCommandsPage) {
    QMenu* file = Frame().findChild<QMenu*>("fileMenu");
    QMenuBar* bar = Frame().menuBar();
    // Moves the pointer first, as in the prompt test, because a menu takes no hover from a pointer
    // that has not moved since it opened.
    QTest::mouseMove(&View(), View().rect().center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(gui_support::Eventually([&] { return file->isVisible(); }));
    QTest::mouseMove(file, file->actionGeometry(Action("decodeMultipartAction")).center());
    // Waits until the item is the menu's active action, so the F1 that follows applies to it.
    ASSERT_TRUE(gui_support::Eventually(
        [&] { return file->activeAction() == Action("decodeMultipartAction"); }));
    QTest::keyClick(file, Qt::Key_F1);
    ASSERT_NE(Frame().Help(), nullptr);
    // The page is the commands page, anchored at the section for the highlighted item.
    EXPECT_EQ(Frame().Help()->Browser()->source().toString(),
              "qrc:/help/commands.html#decode-multipart");
    EXPECT_TRUE(gui_support::Eventually([&] { return !file->isVisible(); }));
    EXPECT_TRUE(dialogs.choosersShown.empty());  // the command itself did not run
}

// Shift+F1 enters What's This mode and sets its prompt; leaving the mode puts the idle text back.
TEST_F(AppTest, ShiftF1EntersWhatsThisModeWithItsPrompt) {
    QTest::keyClick(&Frame(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(Prompt(Frame()), "Select an object on which to get Help");
    QWhatsThis::leaveWhatsThisMode();
    EXPECT_EQ(Prompt(Frame()), "For Help, press F1");
}

TEST_F(AppTest, WindowPartsHaveWhatsThisTexts) {
    // The log view, the status bar and the menu bar, then the nine menu actions added below.
    std::vector<QObject*> parts = {&View(), Frame().statusBar(), Frame().menuBar()};
    for (const char* name :
         {"encodeAction", "encodeMultipartAction", "decodeAction", "decodeMultipartAction",
          "decodeAllAction", "exitAction", "helpTopicsAction", "setupAction", "aboutAction"}) {
        parts.push_back(Action(name));
    }
    for (QObject* part : parts) {
        // Reads whatsThis as a QObject property, so widgets and actions share one check; more than
        // 20 characters asks for a real sentence rather than a placeholder.
        EXPECT_GT(part->property("whatsThis").toString().size(), 20)
            << part->objectName().toStdString();
    }
}

}  // namespace
