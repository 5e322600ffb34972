// Encode and Decode from the File menu, with the chooser, message boxes and Cancel.
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app_fixture.h"
#include "commands/file_commands.h"
#include "progress/progress_panel.h"
#include "runs/run_options.h"
#include "runs/texts.h"

namespace {

using gui_support::Exists;
using gui_support::ReadFile;
using gui_support::WriteFile;

class Commands : public AppTest {
  protected:
    // A uuencoded text of `bytes` named `name` (its begin line names `name` less ".uue").
    std::string MakeText(const std::string& name, const std::string& bytes) {
        const std::string source = scratch / (name.substr(0, name.size() - 4) + ".bin");
        WriteFile(source, bytes);
        const auto created = gui_support::EncodeWithTavrel(source, folder.path(), 0);
        EXPECT_EQ(created.size(), 1u);
        std::filesystem::remove(source);
        return folder / name;
    }
    gui_support::TempDir scratch;
};

TEST_F(Commands, DecodeOfThreeFilesWorksInTheChoosersOrder) {
    const std::vector<std::string> texts = {MakeText("c.uue", gui_support::SampleBytes(100)),
                                            MakeText("a.uue", gui_support::SampleBytes(5000)),
                                            MakeText("b.uue", gui_support::SampleBytes(1))};
    dialogs.choices.push_back(texts);
    Pick("decodeAction");

    const std::vector<std::string> expected = {"Decoding " + texts[0], "Created file :c.bin",
                                               "Decoding " + texts[1], "Created file :a.bin",
                                               "Decoding " + texts[2], "Created file :b.bin"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(ReadFile(folder / "a.bin"), gui_support::SampleBytes(5000));
    EXPECT_EQ(ReadFile(folder / "b.bin"), gui_support::SampleBytes(1));
    EXPECT_TRUE(dialogs.messages.empty());

    ASSERT_EQ(dialogs.choosersShown.size(), 1u);
    const FileChooserRequest& chooser = dialogs.choosersShown[0];
    EXPECT_EQ(chooser.title, "Decode File");
    EXPECT_EQ(chooser.filters,
              (std::vector<std::string>{
                  "UUEncode Files (*.uue)",
                  "Encoded Texts (*.uue *.uu *.txt *.eml *.mbox *.nntp *.b64)", "All Files (*)"}));
    EXPECT_EQ(chooser.startFolder, "");
    EXPECT_TRUE(chooser.multiple);
}

// yEnc texts decode from the same menu item: a sound one gives its file, one whose CRC-32 is
// not its data's gives an incomplete file and a warning with both values.
TEST_F(Commands, DecodeOfYencTextsChecksTheirCrc) {
    const std::string head = "=ybegin line=128 size=3 name=";
    const std::string body = "\r\nKLM\r\n=yend size=3 crc32=";
    WriteFile(folder / "good.yenc", head + "y.bin" + body + "c31bc297\r\n");
    WriteFile(folder / "bad.yenc", head + "z.bin" + body + "c31bc296\r\n");
    dialogs.choices.push_back({folder / "good.yenc", folder / "bad.yenc"});
    Pick("decodeAction");
    const std::vector<std::string> expected = {
        "Decoding " + (folder / "good.yenc"), "Created file :y.bin",
        "Decoding " + (folder / "bad.yenc"), "Created file :z.bin",
        "Warning : its =yend crc32= says c31bc296, but the data decoded has the CRC-32 c31bc297; "
        "z.bin is incomplete."};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(ReadFile(folder / "y.bin"), "!\"#");
    EXPECT_EQ(ReadFile(folder / "z.bin"), "!\"#");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Commands, EncodeOfThreeFilesWritesEachTextBesideItsSource) {
    std::vector<std::string> sources;
    for (const char* name : {"photo.jpg", "notes", "archive.tar.gz"}) {
        sources.push_back(folder / name);
        WriteFile(sources.back(), gui_support::SampleBytes(3000));
    }
    dialogs.choices.push_back(sources);
    Pick("encodeAction");

    const std::vector<std::string> expected = {
        "Encoding " + sources[0],   "Created file : photo.uue", "Encoding " + sources[1],
        "Created file : notes.uue", "Encoding " + sources[2],   "Created file : archive.tar.uue"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(gui_support::DecodeWithTavrel(folder / "notes.uue", scratch.path()),
              "Created file :notes");
    EXPECT_EQ(ReadFile(scratch / "notes"), gui_support::SampleBytes(3000));
    ASSERT_EQ(dialogs.choosersShown.size(), 1u);
    EXPECT_EQ(dialogs.choosersShown[0].title, "Encode File");
    EXPECT_EQ(dialogs.choosersShown[0].filters, std::vector<std::string>{"All Files (*)"});
}

TEST_F(Commands, CancelledChooserDoesNothing) {
    Pick("decodeAction");
    Pick("encodeAction");
    EXPECT_EQ(dialogs.choosersShown.size(), 2u);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Commands, DecodeOfATextWithoutBeginLineLogsTheNotice) {
    WriteFile(folder / "letter.uue", "Dear reader,\nnothing encoded here.\n");
    dialogs.choices.push_back({folder / "letter.uue"});
    Pick("decodeAction");
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Decoding " + (folder / "letter.uue"),
                                        "File is not in uuencode format.  File not decoded."}));
    EXPECT_EQ(gui_support::Listing(folder.path()), std::set<std::string>{"letter.uue"});
}

// A text whose begin line names the text itself: the message says in a sentence why nothing
// was written.
TEST_F(Commands, ATextThatWouldBeWrittenOverItselfIsReportedInASentence) {
    const std::string text = "begin 644 self.uue\n#86)C\n`\nend\n";
    WriteFile(folder / "self.uue", text);
    dialogs.choices.push_back({folder / "self.uue"});
    Pick("decodeAction");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "File could not be opened " + (folder / "self.uue") +
                                       ": it is the file being read and would be overwritten");
    // After the box, the log tells what failed in the box's words.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Decoding " + (folder / "self.uue"), dialogs.messages[0]}));
    EXPECT_EQ(ReadFile(folder / "self.uue"), text);
}

// The window asks before an output replaces a file that was there, and logs the answer; a
// name the command took itself is not asked about again.
TEST_F(Commands, DecodeAsksBeforeReplacingAFileThatWasThereAndLogsTheAnswer) {
    const std::string first = MakeText("a.uue", "new bytes");  // its section is a.bin
    const std::string second = MakeText("b.uue", "other bytes");
    WriteFile(folder / "a.bin", "the user's a");
    WriteFile(folder / "b.bin", "the user's b");
    dialogs.replaceAnswers = {{tavrel::ReplaceChoice::kKeepBoth, false},
                              {tavrel::ReplaceChoice::kReplace, false}};
    dialogs.choices.push_back({first, second});
    Pick("decodeAction");
    EXPECT_EQ(dialogs.replaceAsked, (std::vector<std::string>{folder / "a.bin", folder / "b.bin"}));
    EXPECT_EQ(ReadFile(folder / "a.bin"), "the user's a");
    EXPECT_EQ(ReadFile(folder / "a (1).bin"), "new bytes");
    EXPECT_EQ(ReadFile(folder / "b.bin"), "other bytes");
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Decoding " + first, "Created file :a (1).bin",
                         "Warning : the file that was there as a.bin was left as it is; the new "
                         "one is a (1).bin.",
                         "Decoding " + second, "Created file :b.bin",
                         "Warning : the file that was there as b.bin was replaced."}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Commands, AFileGoneBeforeItIsOpenedIsReportedAndTheOthersAreDone) {
    const std::vector<std::string> texts = {MakeText("a.uue", "alpha"), MakeText("b.uue", "beta"),
                                            MakeText("c.uue", "gamma")};
    dialogs.choices.push_back(texts);
    dialogs.afterChoose = [&] { std::filesystem::remove(texts[1]); };
    Pick("decodeAction");

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "File could not be opened " + texts[1] + ": No such file or directory");
    // The failure's line stands where it happened, between the files done.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding " + texts[0], "Created file :a.bin",
                                               dialogs.messages[0], "Decoding " + texts[2],
                                               "Created file :c.bin"}));
    EXPECT_EQ(ReadFile(folder / "c.bin"), "gamma");
}

TEST_F(Commands, AFifoChosenIsRefusedWithoutWaitingAndTheOthersAreDone) {
    const std::string fifo = folder / "pipe.uue";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    const std::string text = MakeText("a.uue", "alpha");
    WriteFile(folder / "b.dat", "beta");
    for (const auto& [action, other] :
         {std::pair{"decodeAction", text}, std::pair{"encodeAction", folder / "b.dat"}}) {
        dialogs.messages.clear();
        dialogs.choices.push_back({fifo, other});
        Pick(action);  // returns: nothing writes to the FIFO, so an open that waited would hang
        ASSERT_EQ(dialogs.messages.size(), 1u) << action;
        EXPECT_EQ(dialogs.messages[0],
                  "File could not be opened " + fifo + ": is not a regular file");
    }
    EXPECT_EQ(ReadFile(folder / "a.bin"), "alpha");
    EXPECT_TRUE(gui_support::Exists(folder / "b.uue"));
}

TEST_F(Commands, NamesFromTextsAreDrawnEscaped) {
    const std::string name = "evil\033]0;owned\a.bin";
    const std::string raw = "evil\033]0;owned\007.bin";
    dialogs.choices.push_back({MakeText("e.uue", "x")});
    // The text names a file with control characters: rewrite the begin line to hold them.
    const std::string path = folder / "e.uue";
    std::string text = ReadFile(path);
    text.replace(text.find("e.bin"), 5, raw);
    WriteFile(path, text);
    Pick("decodeAction");
    EXPECT_EQ(ReadFile(folder / raw), "x");
    EXPECT_EQ(Log().back(), "Created file :" + raw);  // the document keeps the bytes
    // What is drawn is the escaped form: as wide as its text, not as the raw bytes.
    const QFontMetrics metrics(View().font());
    EXPECT_GE(View().horizontalScrollBar()->maximum() + View().viewport()->width(),
              metrics.horizontalAdvance(QString::fromStdString("Created file :" + name)) - 2);
}

TEST_F(Commands, OutputsLandBesideTheSourcesWhateverTheDefaultFoldersSay) {
    gui_support::TempDir defaults;
    Doc().m_encodeDir = defaults.path();
    Doc().m_decodeDir = defaults.path();
    const QString current = QDir::currentPath();
    WriteFile(folder / "photo.jpg", "picture bytes");

    dialogs.choices.push_back({folder / "photo.jpg"});
    Pick("encodeAction");
    std::filesystem::rename(folder / "photo.jpg", scratch / "photo.jpg");
    dialogs.choices.push_back({folder / "photo.uue"});
    Pick("decodeAction");

    EXPECT_EQ(dialogs.choosersShown[0].startFolder, defaults.path());
    EXPECT_EQ(dialogs.choosersShown[1].startFolder, defaults.path());
    EXPECT_EQ(gui_support::Listing(folder.path()),
              (std::set<std::string>{"photo.uue", "photo.jpg"}));
    EXPECT_EQ(ReadFile(folder / "photo.jpg"), "picture bytes");
    EXPECT_TRUE(gui_support::Listing(defaults.path()).empty());
    EXPECT_EQ(QDir::currentPath(), current);
}

TEST_F(Commands, AnOutputThatCannotBeCreatedIsReportedAndNotLoggedAsCreated) {
    const std::string text = MakeText("a.uue", "alpha");
    std::filesystem::create_directory(folder / "a.bin");  // the name is taken by a folder
    dialogs.choices.push_back({text});
    Pick("decodeAction");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find(folder / "a.bin"), std::string::npos) << dialogs.messages[0];
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("Created file"), std::string::npos) << line;
}

// Cancel pressed in the panel of the second of three files: that file's run ends, incomplete
// and said to be so, and the third file is done in full.
class CancelSecondFile : public Commands, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelSecondFile, EndsOnlyThatFilesRun) {
    const bool decoding = GetParam();
    const std::string big = gui_support::SampleBytes(45 * 400);
    std::vector<std::string> chosen;
    for (const char* stem : {"one", "two", "three"}) {
        if (decoding) {
            chosen.push_back(MakeText(std::string(stem) + ".uue", big));
        } else {
            chosen.push_back(folder / (std::string(stem) + ".dat"));
            WriteFile(chosen.back(), big);
        }
    }
    // One line per chunk: the run asks for Cancel at every line.
    tavrel::RunOptions pace;
    pace.chunk_lines = 1;
    app->Commands().SetRunOptions(pace);

    // The first query of a run pumps events; by then the log names the file being run. The
    // panel is then made to pump at every query, and Cancel is pressed once the run has
    // passed its first line (a decode cancelled before its begin line has nothing to keep).
    const std::string second = (decoding ? "Decoding " : "Encoding ") + chosen[1];
    int clicks = 0;
    std::int64_t first_position = -1;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (clicks > 0 || Log().empty() || Log().back() != second) return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* panel = qobject_cast<CProgressPanel*>(window);
            if (!panel || !panel->isVisible()) continue;
            panel->SetPumpInterval(std::chrono::milliseconds(0));
            if (first_position < 0) first_position = panel->Position();
            if (panel->Position() == first_position) continue;
            panel->findChild<QPushButton*>("cancelButton")->click();
            ++clicks;
        }
    });
    watcher.start();
    dialogs.choices.push_back(chosen);
    Pick(decoding ? "decodeAction" : "encodeAction");
    watcher.stop();

    ASSERT_EQ(clicks, 1);
    const std::vector<std::string> log = Log();
    const auto second_at = std::find(log.begin(), log.end(), second);
    const auto third_at =
        std::find(log.begin(), log.end(), (decoding ? "Decoding " : "Encoding ") + chosen[2]);
    ASSERT_NE(second_at, log.end());
    ASSERT_NE(third_at, log.end());
    const bool warned = std::any_of(second_at, third_at, [](const std::string& line) {
        return line.rfind(tavrel::texts::kWarning, 0) == 0;
    });
    EXPECT_TRUE(warned) << "no warning for the cancelled file in:\n"
                        << ::testing::PrintToString(log);
    EXPECT_FALSE(std::any_of(third_at, log.end(), [](const std::string& line) {
        return line.rfind(tavrel::texts::kWarning, 0) == 0;
    }));
    if (decoding) {
        EXPECT_LT(ReadFile(folder / "two.bin").size(), big.size());
        EXPECT_EQ(ReadFile(folder / "three.bin"), big);
    } else {
        EXPECT_EQ(gui_support::DecodeWithTavrel(folder / "three.uue", scratch.path()),
                  "Created file :three.dat");
        EXPECT_EQ(ReadFile(scratch / "three.dat"), big);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(DecodeAndEncode, CancelSecondFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Decode" : "Encode"; });

}  // namespace

namespace {

// The window closed while the second of three files is encoded: the user is asked whether to
// stop. Stopping ends that file's run as Cancel does, starts no further file, and closes the
// window once the command is over; going on leaves the command and the window as they were.
class CloseDuringARun : public Commands, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringARun, AsksAndClosesOnceTheRunHasStopped) {
    const bool stop = GetParam();
    const std::string big = gui_support::SampleBytes(45 * 400);
    std::vector<std::string> chosen;
    for (const char* stem : {"one", "two", "three"}) {
        chosen.push_back(folder / (std::string(stem) + ".dat"));
        WriteFile(chosen.back(), big);
    }
    tavrel::RunOptions pace;
    pace.chunk_lines = 1;
    app->Commands().SetRunOptions(pace);
    dialogs.stopAnswers.push_back(stop);

    // Closed once the second file's run has passed its first line, as the close box would.
    int closes = 0;
    bool open_after_close = false;
    std::int64_t first_position = -1;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (closes > 0 || Log().empty() || Log().back() != "Encoding " + chosen[1]) return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* panel = qobject_cast<CProgressPanel*>(window);
            if (!panel || !panel->isVisible()) continue;
            panel->SetPumpInterval(std::chrono::milliseconds(0));
            if (first_position < 0) first_position = panel->Position();
            if (panel->Position() == first_position) continue;
            Frame().close();
            ++closes;
            open_after_close = Frame().isVisible();
        }
    });
    watcher.start();
    dialogs.choices.push_back(chosen);
    Pick("encodeAction");
    watcher.stop();

    ASSERT_EQ(closes, 1);
    EXPECT_EQ(dialogs.stopAsked, 1);
    EXPECT_TRUE(open_after_close) << "the window closed while its run was still working";
    const std::vector<std::string> log = Log();
    const auto warnings = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind(tavrel::texts::kWarning, 0) == 0;
    });
    const bool third_started =
        std::find(log.begin(), log.end(), "Encoding " + chosen[2]) != log.end();
    if (stop) {
        EXPECT_EQ(warnings, 1) << ::testing::PrintToString(log);
        EXPECT_FALSE(third_started) << ::testing::PrintToString(log);
        EXPECT_FALSE(Exists(folder / "three.uue"));
        EXPECT_TRUE(gui_support::Eventually([&] { return !Frame().isVisible(); }))
            << "the window stayed open after its run had stopped";
    } else {
        EXPECT_EQ(warnings, 0) << ::testing::PrintToString(log);
        EXPECT_TRUE(third_started);
        EXPECT_EQ(gui_support::DecodeWithTavrel(folder / "three.uue", scratch.path()),
                  "Created file :three.dat");
        QCoreApplication::processEvents();
        EXPECT_TRUE(Frame().isVisible());
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(StopAndGoOn, CloseDuringARun, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Stop" : "GoOn"; });

// Without a command under way the window closes at once, without a question.
TEST_F(Commands, CloseBetweenCommandsClosesAtOnce) {
    Frame().close();
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(dialogs.stopAsked, 0);
}

}  // namespace
