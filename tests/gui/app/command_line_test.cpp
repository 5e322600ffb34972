// The window's command line: --decode and --encode run their command on the files named once
// the window is up, --decode-multipart opens the part order dialog with them; a bare file is
// opened as the document, as before.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "app/main_frame.h"
#include "app/tavrel_app.h"
#include "gui_support.h"
#include "scripted_dialogs.h"
#include "settings/settings_store.h"

namespace {

using gui_support::ReadFile;
using gui_support::WriteFile;
using Command = StartRequest::Command;

struct ParseRow {
    std::vector<std::string> arguments;  // after the program's name, as the system's bytes
    std::optional<Command> command;      // nothing: refused
    std::vector<std::string> files;
    std::string refusal = {};  // the two options the refusal names
};

TEST(CommandLine, OptionsAndFilesGiveTheStartRequest) {
    const ParseRow rows[] = {
        {{}, Command::kOpen, {}},
        {{"notes.log"}, Command::kOpen, {"notes.log"}},
        {{"--decode", "a.uue", "b.uue"}, Command::kDecode, {"a.uue", "b.uue"}},
        {{"a.uue", "--decode", "b.uue"}, Command::kDecode, {"a.uue", "b.uue"}},
        {{"--encode", "photo.jpg"}, Command::kEncode, {"photo.jpg"}},
        {{"--decode-multipart", "p2.uue", "p1.uue"},
         Command::kDecodeMultipart,
         {"p2.uue", "p1.uue"}},
        {{"--decode-multipart"}, Command::kDecodeMultipart, {}},
        // What the desktop entry gives when it is started without files.
        {{"--decode"}, Command::kDecode, {}},
        {{"--", "--decode"}, Command::kOpen, {"--decode"}},
        {{"--decode", "--", "--encode"}, Command::kDecode, {"--encode"}},
        // Names that are not UTF-8 come back with their bytes, though their texts, all the
        // parser has, lost them: two such names share one text, and an option may lie between.
        {{"--encode", "bad\xff\xfename.bin", "caf\xe9.txt"},
         Command::kEncode,
         {"bad\xff\xfename.bin", "caf\xe9.txt"}},
        {{"a\xfe", "--decode", "a\xff", "--", "a\xe9"},
         Command::kDecode,
         {"a\xfe", "a\xff", "a\xe9"}},
        {{"\xe9", "--", "--decode", "\xff"}, Command::kOpen, {"\xe9", "--decode", "\xff"}},
        {{"--decode", "--encode", "x"}, std::nullopt, {}, "--decode and --encode"},
        {{"--encode", "--decode-multipart", "x"},
         std::nullopt,
         {},
         "--encode and --decode-multipart"},
        {{"--decode-multipart", "--decode", "x"},
         std::nullopt,
         {},
         "--decode and --decode-multipart"},
    };
    for (const ParseRow& row : rows) {
        // The parser is given the arguments' texts, as the application has them.
        std::vector<std::string> arguments = {"tavrel"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        QStringList texts;
        std::string shown;
        for (const std::string& argument : arguments) {
            texts << QFile::decodeName(QByteArray::fromStdString(argument));
            shown += argument + " ";
        }
        SCOPED_TRACE(shown);
        QCommandLineParser parser;
        AddStartOptions(parser);
        ASSERT_TRUE(parser.parse(texts)) << parser.errorText().toStdString();
        QString error;
        const std::optional<StartRequest> request = ReadStartRequest(parser, arguments, error);
        ASSERT_EQ(request.has_value(), row.command.has_value());
        if (!request) {
            EXPECT_EQ(error.toStdString(), row.refusal + " can't be given together");
            continue;
        }
        EXPECT_EQ(request->command, *row.command);
        EXPECT_EQ(request->files, row.files);
    }
}

class StartCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        gui_support::ClearSettings();
        WriteDefaultDirectories({"/stored/encode", "/stored/decode"});
    }
    // A uuencoded text of `bytes` under `name` (the file it names: `name` less ".uue").
    std::string Text(const std::string& name, const std::string& bytes) {
        const std::string source = scratch / (name.substr(0, name.size() - 4) + ".bin");
        WriteFile(source, bytes);
        const auto created = gui_support::EncodeWithTavrel(source, folder.path(), 0);
        EXPECT_EQ(created.size(), 1u);
        return folder / name;
    }
    std::vector<std::string> Log() {
        return std::vector<std::string>(app.Doc().Lines().begin(), app.Doc().Lines().end());
    }
    bool LogHas(std::size_t lines) {
        return gui_support::Eventually([&] { return Log().size() >= lines; });
    }
    ScriptedDialogs dialogs;
    CTavrelApp app{&dialogs};
    gui_support::TempDir folder;
    gui_support::TempDir scratch;
};

TEST_F(StartCommand, DecodeRunsOnTheFilesOnceTheWindowIsUpAsIfChosen) {
    const std::string a = Text("a.uue", gui_support::SampleBytes(3000));
    const std::string b = Text("b.uue", "beta");
    // A relative name is taken from the current folder and shown whole, as a chooser gives it.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.path())));
    const bool started = app.Start({Command::kDecode, {"b.uue", a}});
    QDir::setCurrent(before);
    ASSERT_TRUE(started);
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_TRUE(Log().empty());  // nothing before the window is up

    ASSERT_TRUE(LogHas(4));
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding " + b, "Created file :b.bin",
                                               "Decoding " + a, "Created file :a.bin"}));
    EXPECT_EQ(ReadFile(folder / "a.bin"), gui_support::SampleBytes(3000));
    EXPECT_EQ(ReadFile(folder / "b.bin"), "beta");
    // A start with a command is a plain start besides: the default folders are read.
    EXPECT_EQ(app.Doc().m_decodeDir, "/stored/decode");
    EXPECT_TRUE(dialogs.choosersShown.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(StartCommand, EncodeReportsAFileThatCannotBeOpenedAndDoesTheOthers) {
    WriteFile(folder / "photo.jpg", "jpeg bytes");
    ASSERT_TRUE(app.Start({Command::kEncode, {folder / "gone.jpg", folder / "photo.jpg"}}));
    ASSERT_TRUE(LogHas(3));
    EXPECT_EQ(Log(), (std::vector<std::string>{"File could not be opened " + (folder / "gone.jpg") +
                                                   ": No such file or directory",
                                               "Encoding " + (folder / "photo.jpg"),
                                               "Created file : photo.uue"}));
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"File could not be opened " + (folder / "gone.jpg") +
                                       ": No such file or directory"});
    EXPECT_TRUE(app.Frame()->isVisible());  // the window stays
}

// Files named by bytes that are not UTF-8 are opened by those bytes: a text whose begin line
// names a Latin-1 file is decoded, and the file it made is then encoded from its relative name.
TEST_F(StartCommand, NamesThatAreNotUtf8AreOpenedByTheirBytes) {
    const std::string text = folder / "old\xff\xfe.uue";
    WriteFile(text, "begin 644 caf\xe9.txt\n#86)C\n`\nend\n");
    ASSERT_TRUE(app.Start({Command::kDecode, {text}}));
    ASSERT_TRUE(LogHas(2));
    EXPECT_EQ(ReadFile(folder / "caf\xe9.txt"), "abc");

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.path())));
    CTavrelApp second(&dialogs);
    const bool started = second.Start({Command::kEncode, {"caf\xe9.txt"}});
    QDir::setCurrent(before);
    ASSERT_TRUE(started);
    ASSERT_TRUE(gui_support::Eventually([&] { return second.Doc().Lines().size() >= 2; }));
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding " + text, "Created file :caf\xe9.txt"}));
    EXPECT_EQ(std::vector<std::string>(second.Doc().Lines().begin(), second.Doc().Lines().end()),
              (std::vector<std::string>{"Encoding " + (folder / "caf\xe9.txt"),
                                        "Created file : caf\xe9.uue"}));
    const std::string encoded = ReadFile(folder / "caf\xe9.uue");
    EXPECT_EQ(encoded.rfind("begin ", 0), 0u) << encoded;
    EXPECT_NE(encoded.find(" caf\xe9.txt\n#86)C\n`\nend\n"), std::string::npos) << encoded;
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
}

TEST_F(StartCommand, WithoutFilesTheStartIsPlainAndABareFileIsTheDocument) {
    ASSERT_TRUE(app.Start({Command::kDecode, {}}));
    EXPECT_TRUE(app.Frame()->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(app.Doc().m_encodeDir, "/stored/encode");

    // The described start with a file: opened, nothing read, the folders not read yet.
    const std::string text = Text("c.uue", "gamma");
    CTavrelApp other(&dialogs);
    ASSERT_TRUE(other.Start({Command::kOpen, {text}}));
    QApplication::processEvents();
    EXPECT_EQ(other.Doc().LineCount(), 0);
    EXPECT_EQ(other.Doc().m_decodeDir, "");
    EXPECT_FALSE(gui_support::Exists(folder / "c.bin"));
}

// The parts named are offered in the part order dialog, as the chooser's would be: by their
// names when they share a folder (a relative name taken from the current folder), by their
// full paths when they don't. The parts put in order are joined.
TEST_F(StartCommand, DecodeMultipartOffersThePartsInTheOrderDialogThenJoinsThem) {
    const std::string original = gui_support::SampleBytes(2000);
    WriteFile(scratch / "photo.jpg", original);
    const auto parts = gui_support::EncodeWithTavrel(scratch / "photo.jpg", folder.path(), 1);
    ASSERT_EQ(parts.size(), 3u);
    // The user puts the parts in the order of their numbers.
    dialogs.orderParts = [](const std::vector<std::string>& names) {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.size() - 6) < b.substr(b.size() - 6);
        });
        return sorted;
    };
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.path())));
    const bool started =
        app.Start({Command::kDecodeMultipart, {"photo03.uue", parts[0], "photo02.uue"}});
    QDir::setCurrent(before);
    ASSERT_TRUE(started);
    EXPECT_TRUE(dialogs.orderShown.empty());  // nothing before the window is up

    ASSERT_TRUE(LogHas(4));
    ASSERT_EQ(dialogs.orderShown.size(), 1u);
    EXPECT_EQ(dialogs.orderShown[0],
              (std::vector<std::string>{"photo03.uue", "photo01.uue", "photo02.uue"}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding photo01.uue", "Decoding photo02.uue",
                                               "Decoding photo03.uue", "Created file :photo.jpg"}));
    EXPECT_EQ(ReadFile(folder / "photo.jpg"), original);
    EXPECT_TRUE(dialogs.choosersShown.empty());
    EXPECT_TRUE(dialogs.messages.empty());

    // Parts of two folders: told apart by their paths, and each read from its own folder.
    gui_support::TempDir other;
    std::filesystem::rename(parts[1], other / "photo02.uue");
    std::filesystem::remove(folder / "photo.jpg");
    CTavrelApp second(&dialogs);
    ASSERT_TRUE(
        second.Start({Command::kDecodeMultipart, {parts[2], other / "photo02.uue", parts[0]}}));
    ASSERT_TRUE(gui_support::Eventually([&] { return second.Doc().Lines().size() >= 4; }));
    ASSERT_EQ(dialogs.orderShown.size(), 2u);
    EXPECT_EQ(dialogs.orderShown[1],
              (std::vector<std::string>{parts[2], other / "photo02.uue", parts[0]}));
    EXPECT_EQ(ReadFile(folder / "photo.jpg"), original);
}

TEST_F(StartCommand, DecodeMultipartCancelledInTheOrderDialogDoesNothing) {
    WriteFile(scratch / "photo.jpg", gui_support::SampleBytes(2000));
    const auto parts = gui_support::EncodeWithTavrel(scratch / "photo.jpg", folder.path(), 1);
    ASSERT_TRUE(app.Start({Command::kDecodeMultipart, {parts[0], parts[1]}}));
    ASSERT_TRUE(gui_support::Eventually([&] { return !dialogs.orderShown.empty(); }));
    QApplication::processEvents();
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(gui_support::Exists(folder / "photo.jpg"));
    EXPECT_TRUE(app.Frame()->isVisible());
}

}  // namespace
