// Start-up with and without a file on the command line.
#include <gtest/gtest.h>

#include <QTest>

#include "app/main_frame.h"
#include "app/tavrel_app.h"
#include "gui_support.h"
#include "scripted_dialogs.h"
#include "settings/settings_store.h"

namespace {

class Startup : public ::testing::Test {
  protected:
    // Each test starts from a store holding only the two folders, so what one test writes cannot
    // leak into the next.
    void SetUp() override {
        gui_support::ClearSettings();
        WriteDefaultDirectories({"/stored/encode", "/stored/decode"});
    }
    ScriptedDialogs dialogs;
    gui_support::TempDir folder;
};

TEST_F(Startup, WithoutArgumentsTheDefaultFoldersAreRead) {
    CTavrelApp app(&dialogs);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_EQ(app.Doc().m_encodeDir, "/stored/encode");
    EXPECT_EQ(app.Doc().m_decodeDir, "/stored/decode");
}

TEST_F(Startup, AFileArgumentIsOpenedAndTheFoldersWaitForFileNew) {
    const std::string document = folder / "old.log";
    // A short uuencoded section is written so the file exists and can be opened.
    gui_support::WriteFile(document, "begin 644 x\nM86)C\n`\nend\n");
    CTavrelApp app(&dialogs);
    ASSERT_TRUE(app.InitInstance({document}));
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_EQ(app.Frame()->windowTitle(), "Tavrel");
    // With a file argument the stored folders are not read at start, so both stay empty until File
    // New.
    EXPECT_EQ(app.Doc().m_encodeDir, "");
    EXPECT_EQ(app.Doc().m_decodeDir, "");
    EXPECT_EQ(app.Doc().LineCount(), 0);  // nothing is read from the file

    // The window must be active so that the Ctrl+N key click reaches its shortcut.
    app.Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
    QTest::keyClick(app.Frame(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(app.Doc().m_encodeDir, "/stored/encode");
    EXPECT_EQ(app.Doc().m_decodeDir, "/stored/decode");
}

TEST_F(Startup, AFileArgumentThatCannotBeOpenedEndsTheStartWithAMessage) {
    CTavrelApp app(&dialogs);
    // The start fails and no frame is made. The only trace left is the one message passed to
    // ShowMessage.
    EXPECT_FALSE(app.InitInstance({folder / "absent.log"}));
    EXPECT_EQ(app.Frame(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The text is the path followed by the system's reason for the failed open.
    EXPECT_EQ(dialogs.messages[0], "File could not be opened " + (folder / "absent.log") +
                                       ": No such file or directory");
}

}  // namespace
