// The real answers to the commands' questions: Qt's file chooser set up for each command,
// message boxes titled with the application's name, and the three dialogs of the commands,
// driven with keys and clicks while they are modal.
#include "commands/widget_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/main_frame.h"
#include "app/tavrel_app.h"
#include "commands/file_commands.h"
#include "commands/replace_dialog.h"
#include "gui_support.h"
#include "settings/settings_store.h"
#include "settings/setup_dialog.h"

namespace {

using gui_support::OnNextModal;

// A missing button records a failure that names it, and the null pointer is still returned to the
// caller.
QPushButton* Button(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

// The callback is set before ShowMessage, because ShowMessage blocks until the box is closed. seen
// proves the box really came up.
TEST(WidgetDialogs, MessageBoxIsTitledWithTheApplicationsName) {
    WidgetDialogs dialogs;
    bool seen = false;
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), "tavrel");
        EXPECT_EQ(box->text(), "File could not be opened /x/y.uue: No such file or directory");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        // Return presses the only button, Ok, which closes the box and lets ShowMessage return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    dialogs.ShowMessage("File could not be opened /x/y.uue: No such file or directory");
    EXPECT_TRUE(seen);
}

// The question before a command is stopped to close the window: only its own button stops;
// Enter and Escape let the command go on.
TEST(WidgetDialogs, StopToCloseStopsOnlyOnItsOwnButton) {
    // Each case has a name for the trace, the action that answers the box, and whether that answer
    // should stop the command.
    struct Case {
        const char* how;
        std::function<void(QMessageBox*)> answer;
        bool stops;
    };
    const Case cases[] = {
        {"stop button", [](QMessageBox* box) { Button(box, "stopAndCloseButton")->click(); }, true},
        {"keep working", [](QMessageBox* box) { Button(box, "keepWorkingButton")->click(); },
         false},
        {"enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
        {"escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    };
    // Each case uses a fresh WidgetDialogs and its own callback, so one answer cannot affect the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WidgetDialogs dialogs;
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "tavrel");
            EXPECT_TRUE(box->text().contains("Stop and close the window?"));
            // A picture for a developer who asks for one (TAVREL_GRAB_DIR).
            if (const QString dir = qEnvironmentVariable("TAVREL_GRAB_DIR"); !dir.isEmpty())
                box->grab().save(QDir(dir).filePath("stop_to_close_box.png"));
            c.answer(box);
        });
        // AskStopToClose blocks in the box's modal loop, where the callback gives this case's
        // answer.
        EXPECT_EQ(dialogs.AskStopToClose(), c.stops);
        EXPECT_TRUE(seen);
    }
}

struct ChooserCase {
    const char* name;
    FileChooserRequest request;
    QStringList filters;
    // These are bare names, turned into full paths under the start folder for the expected result.
    std::vector<std::string> chosen;  // typed into the name field in this order
};
void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << c.name;
}

class Chooser : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(Chooser, OpensWithTheCommandsTitleFiltersAndFolderAndReturnsEveryChosenFile) {
    gui_support::TempDir start;
    // The three files give the chooser something to list; c.txt is one that the Decode filters do
    // not all show.
    for (const char* name : {"a.uue", "b.uue", "c.txt"}) gui_support::WriteFile(start / name, "x");
    FileChooserRequest request = GetParam().request;
    // The requests are built with an empty folder, so the temporary folder is put in here.
    request.startFolder = start.path();

    WidgetDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle().toStdString(), request.title);
        EXPECT_EQ(chooser->nameFilters(), GetParam().filters);
        // The first filter of the list is the one selected when the chooser opens.
        EXPECT_EQ(chooser->selectedNameFilter(), GetParam().filters.first());
        EXPECT_EQ(chooser->directory().absolutePath().toStdString(), start.path());
        EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptOpen);
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QString typed;
        // Each name is quoted and followed by a space, e.g. "b.uue" "a.uue" , which is how the
        // field takes several files at once.
        for (const std::string& file : GetParam().chosen)
            typed += "\"" + QString::fromStdString(file) + "\" ";
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::vector<std::string> chosen = dialogs.ChooseFiles(request);
    std::vector<std::string> expected;
    // The chooser must return full paths, in the order they were typed rather than sorted.
    for (const std::string& file : GetParam().chosen) expected.push_back(start / file);
    EXPECT_EQ(chosen, expected);
}

// Each case's name becomes its test name, so it has to be a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Commands, Chooser,
                         ::testing::Values(ChooserCase{"Decode",
                                                       DecodeChooser(""),
                                                       {"UUEncode Files (*.uue)",
                                                        "Encoded Texts (*.uue *.uu *.txt *.eml "
                                                        "*.mbox *.nntp *.b64)",
                                                        "All Files (*)"},
                                                       {"b.uue", "a.uue"}},
                                           ChooserCase{"Encode",
                                                       EncodeChooser(""),
                                                       {"All Files (*)"},
                                                       {"b.uue", "c.txt", "a.uue"}}),
                         [](const auto& info) { return info.param.name; });

// Decode All's first question: each answer comes from its own button; Enter takes the folder,
// Escape nothing.
TEST(WidgetDialogs, LookThroughAnswersByItsButtons) {
    // Same layout as the stop question: a trace name, the answer, and the value AskLookThrough
    // should return.
    struct Case {
        const char* how;
        std::function<void(QMessageBox*)> answer;
        std::optional<LookThrough> expected;
    };
    const Case cases[] = {
        {"Folder", [](QMessageBox* box) { Button(box, "folderButton")->click(); },
         LookThrough::kFolder},
        {"Files", [](QMessageBox* box) { Button(box, "filesButton")->click(); },
         LookThrough::kFiles},
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
         LookThrough::kFolder},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WidgetDialogs dialogs;
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "tavrel");
            c.answer(box);
        });
        // AskLookThrough blocks while the box is modal and returns the answer given by the
        // callback.
        EXPECT_EQ(dialogs.AskLookThrough(), c.expected);
        EXPECT_TRUE(seen);
    }
}

// Decode All's folder chooser shows folders only and gives the folder chosen.
TEST(WidgetDialogs, FolderChooserReturnsTheChosenFolder) {
    gui_support::TempDir start;
    // The folder name contains a space, so the typed name is read whole rather than split into
    // two.
    std::filesystem::create_directory(start / "saved news");
    gui_support::WriteFile(start / "a.uue", "x");
    WidgetDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        // The chooser is in directory mode with folders only, so the file a.uue beside the folder
        // cannot be chosen.
        EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(chooser->directory().absolutePath().toStdString(), start.path());
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("saved news");
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The chosen folder comes back as one full path under the start folder.
    EXPECT_EQ(dialogs.ChooseFiles(DecodeAllChooser(start.path(), true)),
              std::vector<std::string>{start / "saved news"});
}

TEST(WidgetDialogs, ChooserReturnsEveryTypedNameThoughItsListShowsOnlySome) {
    // Once the chooser has listed its folder, typed names select the rows its list shows; the
    // text hidden by the filter and the name of no file come back as well, in the typed order,
    // for the command to open them or to say why it can't.
    gui_support::TempDir start;
    // The .txt file is hidden by the chooser's first filter, so only the two .uue files are
    // listed.
    for (const char* name : {"broken.uue", "corrupt.uue", "plain-text.txt"})
        gui_support::WriteFile(start / name, "x");
    WidgetDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        auto* list = chooser->findChild<QListView*>("listView");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 5000))
            << list->model()->rowCount(list->rootIndex());
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // As a user types: the field has the focus.
        chooser->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(chooser));
        name->setFocus();
        name->setText(R"("corrupt.uue" "plain-text.txt" "gone.uue" "broken.uue")");
        // Only the two listed names select rows. The hidden text file and the missing gone.uue
        // select nothing.
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // All four names come back in the typed order, including the hidden file and the name of no
    // file.
    EXPECT_EQ(dialogs.ChooseFiles(DecodeChooser(start.path())),
              (std::vector<std::string>{start / "corrupt.uue", start / "plain-text.txt",
                                        start / "gone.uue", start / "broken.uue"}));
}

TEST(WidgetDialogs, ChooserOpensInTheHomeFolderWhenTheDefaultFolderIsNoFolder) {
    gui_support::TempDir place;
    gui_support::WriteFile(place / "notes.txt", "x");
    // The three start folders are a folder that does not exist, a folder inside one that does not
    // exist, and a path that is a file.
    for (const std::string& start : {place / "gone", place / "gone/deeper", place / "notes.txt"}) {
        SCOPED_TRACE(start);
        WidgetDialogs dialogs;
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            seen = true;
            EXPECT_EQ(chooser->directory().absolutePath().toStdString(),
                      QDir::homePath().toStdString());
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // Even when the start path is a file, its name is not put into the name field.
            EXPECT_EQ(name->text().toStdString(), "");
            // Escape cancels, so ChooseFiles returns nothing.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        EXPECT_TRUE(dialogs.ChooseFiles(DecodeChooser(start)).empty());
        EXPECT_TRUE(seen);
    }
}

TEST(WidgetDialogs, CancelledChooserGivesNoFiles) {
    WidgetDialogs dialogs;
    OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_TRUE(dialogs.ChooseFiles(DecodeChooser("")).empty());
}

// A null typed text stands for pressing Cancel without typing anything.
struct SizeCase {
    const char* typed;
    std::optional<std::int64_t> size;
};

TEST(WidgetDialogs, PartSizeIsReadFromTheTypedTextOrIsNothingOnCancel) {
    // Empty text reads as 0, leading zeros are ignored ("007" is 7), and Cancel gives nullopt.
    const SizeCase cases[] = {{"", 0}, {"007", 7}, {"64", 64}, {nullptr, std::nullopt}};
    for (const SizeCase& c : cases) {
        WidgetDialogs dialogs;
        OnNextModal([&c](QWidget* modal) {
            if (!c.typed) {
                QTest::mouseClick(Button(modal, "cancelButton"), Qt::LeftButton);
                return;
            }
            // keyClicks types the text one key at a time into the size field, as a user would.
            QTest::keyClicks(modal->findChild<QLineEdit*>("sizeEdit"), c.typed);
            QTest::mouseClick(Button(modal, "okButton"), Qt::LeftButton);
        });
        EXPECT_EQ(dialogs.AskPartSize(), c.size) << (c.typed ? c.typed : "Cancel");
    }
}

TEST(WidgetDialogs, PartOrderIsTheRightListAfterOk) {
    WidgetDialogs dialogs;
    // "c.uue" is never moved, so it stays in the left list and is left out of the result.
    OnNextModal([](QWidget* modal) {
        // The left list is sorted: moving its first name twice takes a.uue, then B.uue.
        QTest::mouseClick(Button(modal, "moveRightButton"), Qt::LeftButton);
        QTest::mouseClick(Button(modal, "moveRightButton"), Qt::LeftButton);
        QTest::mouseClick(Button(modal, "okButton"), Qt::LeftButton);
    });
    // No evidence is passed; the answer is only the right list in the order the names were moved.
    EXPECT_EQ(dialogs.OrderParts({"c.uue", "B.uue", "a.uue"}, {}),
              (std::vector<std::string>{"a.uue", "B.uue"}));
}

// Calls `act` with the Replace File dialog once it is up (the run's progress panel is modal
// too, so the next modal window is not enough).
void OnReplaceDialog(std::function<void(CReplaceDialog*)> act) {
    // Unlike OnNextModal this has no time limit. The timer keeps polling every 5 ms, passes over
    // other modal windows, and fires once for the first CReplaceDialog.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        auto* dialog = qobject_cast<CReplaceDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// A decode in the window over files that were there, answered in the real Replace File dialog:
// "Apply to all" with Skip answers for the rest of the command, and each answer is logged.
TEST(WidgetDialogs, ReplaceFileIsAskedInTheRealDialogAndApplyToAllLastsTheCommand) {
    // Starts from empty settings so that nothing stored earlier affects the decode.
    gui_support::ClearSettings();
    CTavrelApp app;
    ASSERT_TRUE(app.InitInstance({}));
    gui_support::TempDir folder;
    gui_support::WriteFile(folder / "one.bin", "the user's one");
    gui_support::WriteFile(folder / "two.bin", "the user's two");
    // Both sections in mail.uue decode to files with these names, and both files are already in
    // the folder.
    const std::string section = "#86)C\n`\nend\n";  // "abc"
    gui_support::WriteFile(folder / "mail.uue",
                           "begin 644 one.bin\n" + section + "begin 644 two.bin\n" + section);
    // Counts how often the dialog appears; Apply to all should keep it to once.
    int shown = 0;
    OnReplaceDialog([&](CReplaceDialog* dialog) {
        ++shown;
        EXPECT_TRUE(dialog->findChild<QLabel*>("questionLabel")->text().contains("one.bin"));
        auto* all = dialog->findChild<QCheckBox*>("applyToAllCheck");
        // The click lands 6 pixels in from the left, halfway down, where the check box's box is,
        // so it toggles the box.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2));  // on its box
        EXPECT_TRUE(all->isChecked());
        QTest::mouseClick(Button(dialog, "skipButton"), Qt::LeftButton);
    });
    app.Commands().DecodeFiles({folder / "mail.uue"});
    // The dialog appeared only for one.bin. The Skip answer with Apply to all covered two.bin
    // without asking.
    EXPECT_EQ(shown, 1);
    // Skip leaves both files with their existing contents.
    EXPECT_EQ(gui_support::ReadFile(folder / "one.bin"), "the user's one");
    EXPECT_EQ(gui_support::ReadFile(folder / "two.bin"), "the user's two");
    const auto& lines = app.Doc().Lines();
    // The log starts with the decode line, followed by one warning for each skipped file.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{
                  "Decoding " + (folder / "mail.uue"),
                  "Warning : the file that was there as one.bin was left as it is; the new one "
                  "was skipped.",
                  "Warning : the file that was there as two.bin was left as it is; the new one "
                  "was skipped."}));
}

// Setup from the Help menu with the real sheet: the fields take at most 128 characters, OK
// stores what they hold, and the next start reads it back.
TEST(WidgetDialogs, SetupSheetStoresTypedFoldersOfAtMost128Characters) {
    gui_support::ClearSettings();
    // 141 characters, 13 more than the field accepts.
    const QString typed_encode = "/" + QString(140, 'e');
    CTavrelApp app;
    ASSERT_TRUE(app.InitInstance({}));
    OnNextModal([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<CSetupSheet*>(modal), nullptr);
        auto* encode = modal->findChild<QLineEdit*>("encodeDirEdit");
        auto* decode = modal->findChild<QLineEdit*>("decodeDirEdit");
        ASSERT_TRUE(encode && decode);
        EXPECT_EQ(encode->text(), "");
        // Typed key by key, so the field's 128-character limit drops the keys past it.
        QTest::keyClicks(encode, typed_encode);
        QTest::keyClicks(decode, "/home/me/incoming");
        EXPECT_EQ(encode->text().size(), 128);
        QTest::mouseClick(Button(modal, "okButton"), Qt::LeftButton);
    });
    app.Frame()->findChild<QAction*>("setupAction")->trigger();

    // The first 128 characters: the slash and 127 'e's.
    const std::string expected_encode = typed_encode.left(128).toStdString();
    EXPECT_EQ(gui_support::StoredSetting("DEF_ENCODE"), typed_encode.left(128));
    EXPECT_EQ(app.Doc().m_encodeDir, expected_encode);
    EXPECT_EQ(app.Doc().m_decodeDir, "/home/me/incoming");
    // Reading the store back through the same function used at start proves the next start would
    // get this value.
    EXPECT_EQ(ReadDefaultDirectories().encode, expected_encode);

    // Cancel leaves store and document as they are, whatever was typed.
    OnNextModal([&](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>("decodeDirEdit"), "/changed");
        QTest::mouseClick(Button(modal, "cancelButton"), Qt::LeftButton);
    });
    app.Frame()->findChild<QAction*>("setupAction")->trigger();
    // Neither the document nor the store took the typed "/changed".
    EXPECT_EQ(app.Doc().m_decodeDir, "/home/me/incoming");
    EXPECT_EQ(gui_support::StoredSetting("DEF_DECODE"), QString("/home/me/incoming"));
}

}  // namespace
