// Setup of the two default folders, with the settings in a temporary folder.
#include <QTest>

#include "app_fixture.h"
#include "settings/settings_store.h"

namespace {

using gui_support::StoredSetting;

class Setup : public AppTest {};

TEST_F(Setup, FirstStartHasNoValuesAndTheChoosersLeaveTheFolderToThePlatform) {
    EXPECT_EQ(Doc().m_encodeDir, "");
    EXPECT_EQ(Doc().m_decodeDir, "");
    // No answer is queued in dialogs.defaults, so the Setup sheet gets Cancel and only its shown
    // values are recorded.
    Pick("setupAction");  // cancelled
    ASSERT_EQ(dialogs.defaultsShown.size(), 1u);
    EXPECT_EQ(dialogs.defaultsShown[0].encode, "");
    EXPECT_EQ(dialogs.defaultsShown[0].decode, "");
    Pick("encodeAction");
    Pick("decodeAction");
    // Neither chooser was given a start folder, because the document's folders are still empty.
    EXPECT_EQ(dialogs.choosersShown.at(0).startFolder, "");
    EXPECT_EQ(dialogs.choosersShown.at(1).startFolder, "");
}

TEST_F(Setup, OkStoresBothFoldersAndTheNextChoosersStartThere) {
    dialogs.defaults.push_back(DefaultDirectories{"/data/out going", "/data/in"});
    Pick("setupAction");
    EXPECT_EQ(StoredSetting("DEF_ENCODE"), QString("/data/out going"));
    EXPECT_EQ(StoredSetting("DEF_DECODE"), QString("/data/in"));
    EXPECT_EQ(Doc().m_encodeDir, "/data/out going");
    EXPECT_EQ(Doc().m_decodeDir, "/data/in");

    Pick("encodeAction");
    // partSizeTexts is empty here, so AskPartSize returns nullopt and this pick adds no entry to
    // choosersShown.
    Pick("encodeMultipartAction");  // the size dialog is cancelled: no chooser
    dialogs.partSizeTexts.push_back("1");
    // With "1" as the size, this multipart encode does reach its chooser. The four recorded starts
    // are encode, this multipart encode, decode and multipart decode.
    Pick("encodeMultipartAction");
    Pick("decodeAction");
    Pick("decodeMultipartAction");
    std::vector<std::string> starts;
    for (const FileChooserRequest& request : dialogs.choosersShown)
        starts.push_back(request.startFolder);
    EXPECT_EQ(starts, (std::vector<std::string>{"/data/out going", "/data/out going", "/data/in",
                                                "/data/in"}));
}

TEST_F(Setup, OkWithoutEditsWritesTheSameTextsAgain) {
    WriteDefaultDirectories({"/e", "/d"});
    // Ctrl+N (File New) reads the stored folders into the document, so the sheet below is shown
    // "/e" and "/d".
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    // The store is emptied after File New has read it, so any value found later can only have been
    // written by Setup's OK.
    gui_support::ClearSettings();
    dialogs.defaults.push_back(DefaultDirectories{"/e", "/d"});
    Pick("setupAction");
    EXPECT_EQ(dialogs.defaultsShown.at(0).encode, "/e");
    EXPECT_EQ(dialogs.defaultsShown.at(0).decode, "/d");
    EXPECT_EQ(StoredSetting("DEF_ENCODE"), QString("/e"));
    EXPECT_EQ(StoredSetting("DEF_DECODE"), QString("/d"));
}

TEST_F(Setup, CancelWritesNothingAndKeepsTheDocumentsFolders) {
    WriteDefaultDirectories({"/e", "/d"});
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    gui_support::ClearSettings();
    // A queued nullopt is Setup's Cancel.
    dialogs.defaults.push_back(std::nullopt);
    Pick("setupAction");
    // The store is still empty after ClearSettings, which proves Cancel wrote neither key.
    EXPECT_EQ(StoredSetting("DEF_ENCODE"), std::nullopt);
    EXPECT_EQ(StoredSetting("DEF_DECODE"), std::nullopt);
    EXPECT_EQ(Doc().m_encodeDir, "/e");
    EXPECT_EQ(Doc().m_decodeDir, "/d");
}

TEST_F(Setup, AnEmptiedFieldIsStoredEmpty) {
    WriteDefaultDirectories({"/e", "/d"});
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    dialogs.defaults.push_back(DefaultDirectories{"/e", ""});
    Pick("setupAction");
    EXPECT_EQ(StoredSetting("DEF_DECODE"), QString(""));
    EXPECT_EQ(Doc().m_decodeDir, "");
    // The document is given a value that differs from the store, so the next File New must
    // overwrite it with the stored empty text.
    Doc().m_decodeDir = "stale";
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Doc().m_decodeDir, "");
}

TEST_F(Setup, ValuesOfExactly128CharactersAreStoredWholeAndReadBackAfterFileNew) {
    // 1 + 127 = 128 characters, and 1 + 126 + 1 = 128 with a trailing slash, so both values sit
    // exactly at the length limit.
    const std::string encode = "/" + std::string(127, 'e');
    const std::string decode = "/" + std::string(126, 'd') + "/";
    ASSERT_EQ(encode.size(), 128u);
    ASSERT_EQ(decode.size(), 128u);
    dialogs.defaults.push_back(DefaultDirectories{encode, decode});
    Pick("setupAction");
    // The document is cleared so that the values checked next can only come from the store, read
    // back by File New.
    Doc().m_encodeDir.clear();
    Doc().m_decodeDir.clear();
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Doc().m_encodeDir, encode);
    EXPECT_EQ(Doc().m_decodeDir, decode);
}

}  // namespace
