// The real tavrel on a real X server, driven from the keyboard through its menus, Qt's own
// file chooser and its dialogs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <cstring>
#include <filesystem>

#include "gui_support.h"
#include "x_session.h"

namespace {

using gui_support::ReadFile;
using gui_support::WriteFile;

class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!x.Start()) GTEST_SKIP() << "Xvfb could not be started";
    }
    // Starts tavrel with the settings and arguments given, and waits for its window.
    void StartTavrel(const std::string& settings = {}, const QStringList& arguments = {}) {
        const std::string config = home / "config";
        std::filesystem::create_directories(config + "/Tavrel");
        if (!settings.empty()) WriteFile(config + "/Tavrel/Tavrel.conf", settings);
        ASSERT_TRUE(x.StartApp(TAVREL_GUI_PATH, QString::fromStdString(home.path()),
                               QString::fromStdString(config), arguments));
        const auto id = x.WaitForWindow("Tavrel");
        ASSERT_TRUE(id) << "the main window did not come up";
        window = *id;
        // Without a window manager the keyboard goes where the input focus is set.
        ASSERT_TRUE(x.Xdotool({"windowfocus", "--sync", window}));
    }
    void ChooseFile(const char* title, const QString& typed) {
        ASSERT_TRUE(x.WaitForWindow(title)) << title << " did not open";
        ASSERT_TRUE(x.Type(typed));
        ASSERT_TRUE(x.Keys({"Return"}));
        ASSERT_TRUE(x.WaitForNoWindow(title)) << title << " did not close";
    }

    // Whether the file is there with these bytes (an output appears under its name only once
    // it is whole).
    static bool Holds(const std::string& path, const std::string& bytes) {
        return gui_support::Exists(path) && ReadFile(path) == bytes;
    }

    XSession x;
    gui_support::TempDir home;
    gui_support::TempDir files;
    QString window;
};

TEST_F(Desktop, DecodeThroughTheFileMenuAndTheChooser) {
    const std::string original = gui_support::SampleBytes(9000);
    gui_support::TempDir source;
    WriteFile(source / "picture.png", original);
    gui_support::EncodeWithTavrel(source / "picture.png", files.path(), 0);
    ASSERT_TRUE(gui_support::Exists(files / "picture.uue"));

    StartTavrel();
    const std::optional<long> ink_before = x.Ink(window);
    ASSERT_TRUE(ink_before);

    ASSERT_TRUE(x.Keys({"alt+f", "d"}));
    ChooseFile("Decode File", QString::fromStdString(files / "picture.uue"));

    EXPECT_TRUE(PollUntil([&] { return Holds(files / "picture.png", original); }))
        << "the decoded file did not appear beside its text";
    // Two lines were logged: the view holds more dark pixels than the empty log did.
    EXPECT_TRUE(PollUntil([&] {
        const auto ink = x.Ink(window);
        return ink && *ink > *ink_before + 200;
    })) << "the log did not change";
    EXPECT_FALSE(gui_support::Exists(home / "picture.png"));
}

TEST_F(Desktop, EncodeInPartsThenDecodeThePartsInOrder) {
    const std::string original = gui_support::SampleBytes(2000);
    WriteFile(files / "photo.jpg", original);
    // The decode chooser starts in the parts' folder, as Setup would have stored it.
    StartTavrel("[Defaults]\nDEF_DECODE=" + files.path() + "\n");

    // File menu, second item: Encode Multipart; a size of 1 K gives three parts.
    ASSERT_TRUE(x.Keys({"alt+f", "Down", "Return"}));
    ASSERT_TRUE(x.WaitForWindow("Encoded File Size"));
    ASSERT_TRUE(x.Keys({"shift+Tab"}));  // from OK back to the size field
    ASSERT_TRUE(x.Type("1"));
    ASSERT_TRUE(x.Keys({"Return"}));
    ChooseFile("Encode File", QString::fromStdString(files / "photo.jpg"));
    ASSERT_TRUE(PollUntil([&] {
        return gui_support::Exists(files / "photo03.uue") &&
               x.WaitForNoWindow("Encoding", std::chrono::seconds(1));
    })) << "the parts were not written";
    std::filesystem::rename(files / "photo.jpg", home / "photo.jpg");

    // File menu, fourth item: Decode Multipart; the three parts chosen at once.
    ASSERT_TRUE(x.Xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(x.Keys({"alt+f", "Down", "Down", "Down", "Return"}));
    ChooseFile("Decode File", "\"photo01.uue\" \"photo02.uue\" \"photo03.uue\"");

    // Select files: the parts' numbered names put all three in the ordered list, in order;
    // Enter means OK.
    ASSERT_TRUE(x.WaitForWindow("Select files"));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(x.WaitForNoWindow("Select files"));

    EXPECT_TRUE(PollUntil([&] { return Holds(files / "photo.jpg", original); }))
        << "the joined parts did not decode to the original";
    EXPECT_EQ(gui_support::Listing(files.path()),
              (std::set<std::string>{"photo01.uue", "photo02.uue", "photo03.uue", "photo.jpg"}));
}

// As the desktop entry starts it for files opened with Tavrel: the window comes up and decodes
// them; the file named by a relative name lands beside it in the current folder.
TEST_F(Desktop, DecodeOnTheCommandLineDecodesInTheWindow) {
    const std::string original = gui_support::SampleBytes(5000);
    gui_support::TempDir source;
    WriteFile(source / "report.pdf", original);
    WriteFile(source / "note.txt", "a note");
    gui_support::EncodeWithTavrel(source / "report.pdf", files.path(), 0);
    gui_support::EncodeWithTavrel(source / "note.txt", home.path(), 0);

    StartTavrel({}, {"--decode", QString::fromStdString(files / "report.uue"), "note.uue"});
    EXPECT_TRUE(PollUntil([&] { return Holds(files / "report.pdf", original); }))
        << "the file named on the command line was not decoded";
    EXPECT_TRUE(PollUntil([&] { return Holds(home / "note.txt", "a note"); }));
    // The window stays up afterwards.
    EXPECT_TRUE(x.WaitForWindow("Tavrel", std::chrono::seconds(2)));
    EXPECT_EQ(x.App().state(), QProcess::Running);
}

// The value of `key` in `group` of the desktop entry that is installed with the window.
QString EntryValue(const QString& group, const QString& key) {
    const QStringList lines = QString::fromStdString(ReadFile(TAVREL_DESKTOP_ENTRY)).split('\n');
    QString current;
    for (const QString& line : lines) {
        if (line.startsWith('[')) current = line.mid(1, line.size() - 2);
        if (current == group && line.startsWith(key + '=')) return line.mid(key.size() + 1);
    }
    return {};
}

// As a desktop starts it from the entry's action for parts: the part order dialog comes up with
// the files, and the parts put in order are joined. The entry's StartupWMClass names the
// window's class, so a dock matches the window to the entry.
TEST_F(Desktop, TheDesktopEntrysDecodeMultipartActionJoinsThePartsItIsGiven) {
    const std::string original = gui_support::SampleBytes(2000);
    gui_support::TempDir source;
    WriteFile(source / "photo.jpg", original);
    const auto parts = gui_support::EncodeWithTavrel(source / "photo.jpg", files.path(), 1);
    ASSERT_EQ(parts.size(), 3u);

    EXPECT_EQ(EntryValue("Desktop Entry", "Actions"), "encode;decode-multipart;");
    EXPECT_EQ(EntryValue("Desktop Action encode", "Exec"), "tavrel --encode %F");
    const QStringList exec = EntryValue("Desktop Action decode-multipart", "Exec").split(' ');
    ASSERT_EQ(exec, (QStringList{"tavrel", "--decode-multipart", "%F"}));
    StartTavrel({}, {exec[1], QString::fromStdString(parts[2]), QString::fromStdString(parts[0]),
                     QString::fromStdString(parts[1])});

    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    xprop.setProcessEnvironment(env);
    xprop.start("xprop", {"-id", window, "WM_CLASS"});
    ASSERT_TRUE(xprop.waitForFinished(10000));
    // WM_CLASS(STRING) = "instance", "class"
    const QStringList wm_class = QString::fromUtf8(xprop.readAllStandardOutput()).split('"');
    ASSERT_EQ(wm_class.size(), 5) << xprop.readAllStandardError().toStdString();
    EXPECT_EQ(wm_class[3], EntryValue("Desktop Entry", "StartupWMClass"));

    // Select files has the parts, given out of order, in the ordered list in the order of
    // their numbered names; Enter is OK.
    const auto dialog = x.WaitForWindow("Select files");
    ASSERT_TRUE(dialog) << "the part order dialog did not come up";
    ASSERT_TRUE(x.Xdotool({"windowfocus", "--sync", *dialog}));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(x.WaitForNoWindow("Select files"));
    EXPECT_TRUE(PollUntil([&] { return Holds(files / "photo.jpg", original); }))
        << "the parts named on the command line were not joined";
}

TEST_F(Desktop, BothCommandsOnTheCommandLineAreRefusedWithoutAWindow) {
    QProcess tavrel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    tavrel.setProcessEnvironment(env);
    tavrel.start(TAVREL_GUI_PATH, {"--decode", "--encode", "photo.jpg"});
    ASSERT_TRUE(tavrel.waitForFinished(20000));
    EXPECT_EQ(tavrel.exitCode(), 1);
    EXPECT_TRUE(tavrel.readAllStandardError().contains(
        "tavrel: --decode and --encode can't be given together"));
    EXPECT_FALSE(gui_support::Exists(home / "photo.uue"));
}

// The window closed through the window manager while a command waits on its Replace File
// question (a modal window, which Qt lets drop the request): the user is asked whether to stop,
// and once the question of the file under way is answered no further file is done and the
// program ends.
TEST_F(Desktop, ClosingTheWindowDuringACommandStopsItAndEnds) {
    WriteFile(files / "a.dat", gui_support::SampleBytes(3000));
    WriteFile(files / "a.uue", "kept");
    WriteFile(files / "b.dat", gui_support::SampleBytes(3000));
    StartTavrel({}, {"--encode", QString::fromStdString(files / "a.dat"),
                     QString::fromStdString(files / "b.dat")});
    const auto replace = x.WaitForWindow("Replace File");
    ASSERT_TRUE(replace) << "the Replace File question did not come up";

    ASSERT_TRUE(x.AskToClose(window));
    // The question is titled with the program's name, as every box is; the search ignores
    // case, so it finds the main window too.
    const auto boxes = [&] {
        const auto found = x.Xdotool({"search", "--onlyvisible", "--name", "^tavrel$"});
        QStringList ids = found ? found->split('\n', Qt::SkipEmptyParts) : QStringList();
        ids.removeAll(window);
        return ids;
    };
    QStringList question;
    ASSERT_TRUE(PollUntil([&] { return !(question = boxes()).isEmpty(); }, std::chrono::seconds(5)))
        << "closing the window during the command was not taken up";
    ASSERT_TRUE(x.Xdotool({"windowfocus", "--sync", question.front()}));
    ASSERT_TRUE(x.Keys({"alt+s"}));  // Stop and Close
    ASSERT_TRUE(PollUntil([&] { return boxes().isEmpty(); }));
    // The window stays while the question of the file under way is open.
    const auto shown = x.Xdotool({"search", "--onlyvisible", "--name", "^tavrel$"});
    EXPECT_TRUE(shown && shown->contains(window)) << "the window closed before the command ended";
    ASSERT_TRUE(x.Xdotool({"windowfocus", "--sync", *replace}));
    ASSERT_TRUE(x.Keys({"Return"}));  // Keep Both

    EXPECT_TRUE(x.App().waitForFinished(20000))
        << "the program went on after its command had stopped";
    EXPECT_EQ(x.App().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(x.App().exitCode(), 0);
    EXPECT_EQ(ReadFile(files / "a.uue"), "kept");
    EXPECT_TRUE(gui_support::Exists(files / "a (1).uue"));
    EXPECT_FALSE(gui_support::Exists(files / "b.uue"));
}

// Under a window manager, once a command from the menu is over and its panel and chooser are
// gone, the window has the keyboard again: the menu's keys and F1 work without a click.
TEST_F(Desktop, AfterACommandTheMenuKeysAndF1WorkWithoutAClick) {
    const QString failed = x.StartWindowManager();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    const std::string original = gui_support::SampleBytes(20000);
    WriteFile(files / "photo.jpg", original);
    StartTavrel();

    // Encode, then Decode of what it wrote, each from the keyboard alone.
    ASSERT_TRUE(x.Keys({"alt+f", "e"}));
    ChooseFile("Encode File", QString::fromStdString(files / "photo.jpg"));
    ASSERT_TRUE(PollUntil([&] {
        return gui_support::Exists(files / "photo.uue") &&
               x.WaitForNoWindow("Encoding", std::chrono::seconds(1));
    }));
    std::filesystem::rename(files / "photo.jpg", home / "photo.jpg");
    ASSERT_TRUE(x.Keys({"alt+f", "d"}));
    EXPECT_TRUE(x.WaitForWindow("Decode File", std::chrono::seconds(5)))
        << "Alt+F did nothing after Encode";
    ASSERT_TRUE(x.Type(QString::fromStdString(files / "photo.uue")));
    ASSERT_TRUE(x.Keys({"Return"}));
    ASSERT_TRUE(PollUntil([&] { return Holds(files / "photo.jpg", original); }));
    ASSERT_TRUE(x.WaitForNoWindow("Decoding"));

    ASSERT_TRUE(x.Keys({"F1"}));
    EXPECT_TRUE(x.WaitForWindow("Tavrel Help", std::chrono::seconds(5)))
        << "F1 did nothing after Decode";
}

// Where there is no display at all, the window says so in one line instead of aborting.
TEST(DesktopStart, WithNoDisplayTheWindowSaysSoAndEnds) {
    for (const QStringList& args : {QStringList{}, QStringList{"--decode", "photo.uue"}}) {
        QProcess tavrel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        tavrel.setProcessEnvironment(env);
        tavrel.start(TAVREL_GUI_PATH, args);
        ASSERT_TRUE(tavrel.waitForFinished(20000));
        EXPECT_EQ(QProcess::NormalExit, tavrel.exitStatus()) << args.join(' ').toStdString();
        EXPECT_EQ(1, tavrel.exitCode()) << args.join(' ').toStdString();
        const QString err = QString::fromUtf8(tavrel.readAllStandardError());
        EXPECT_TRUE(err.startsWith("tavrel: no display to open the window on"))
            << err.toStdString();
        EXPECT_EQ(1, err.count('\n')) << err.toStdString();
    }
}

// A usage error quotes the option as typed, which may hold bytes that drive a terminal: shown
// escaped, with the window or without it (the text-only start of --version).
TEST(CommandLineErrors, QuoteTheArgumentsEscaped) {
    for (const QStringList& arguments :
         {QStringList{QString::fromUtf8("--\x1b]0;owned\x07")},
          QStringList{"--version", QString::fromUtf8("--\x1b]0;owned\x07")}}) {
        QProcess tavrel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tavrel.setProcessEnvironment(env);
        tavrel.start(TAVREL_GUI_PATH, arguments);
        ASSERT_TRUE(tavrel.waitForFinished(20000));
        EXPECT_EQ(tavrel.exitCode(), 1) << arguments.join(' ').toStdString();
        const QByteArray err = tavrel.readAllStandardError();
        EXPECT_TRUE(err.contains("tavrel: ")) << err.toStdString();
        EXPECT_TRUE(err.contains("\\033]0;owned\\a")) << err.toStdString();
        EXPECT_FALSE(err.contains('\x1b')) << err.toStdString();
        EXPECT_FALSE(err.contains('\x07')) << err.toStdString();
    }
}

// The real program given names that are not UTF-8 on its command line, as a shell passes them
// (bytes, where QProcess would pass text): it encodes the file and decodes the text by those
// bytes.
TEST(CommandLineBytes, NamesThatAreNotUtf8AreOpenedByTheirBytes) {
    gui_support::TempDir files;
    gui_support::TempDir config;
    WriteFile(files / "bad\xff\xfename.bin", "some bytes");
    WriteFile(files / "old\xe9.uue", "begin 644 caf\xe9.txt\n#86)C\n`\nend\n");
    struct Row {
        std::string option, input, output, whole;  // the output is done once it ends so
    };
    const Row rows[] = {
        {"--encode", files / "bad\xff\xfename.bin", files / "bad\xff\xfename.uue", "\nend\n"},
        {"--decode", files / "old\xe9.uue", files / "caf\xe9.txt", "abc"},
    };
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                            "XDG_CONFIG_HOME=" + config.path()};
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0 &&
            std::strncmp(*variable, "XDG_CONFIG_HOME=", 16) != 0)
            environment.push_back(*variable);
    }
    std::vector<char*> env_pointers;
    for (std::string& variable : environment) env_pointers.push_back(variable.data());
    env_pointers.push_back(nullptr);
    for (Row row : rows) {
        SCOPED_TRACE(row.option);
        std::string program = TAVREL_GUI_PATH;
        char* args[] = {program.data(), row.option.data(), row.input.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(
            0, ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, env_pointers.data()));
        const auto whole = [&] {
            const std::string bytes =
                gui_support::Exists(row.output) ? ReadFile(row.output) : std::string();
            return bytes.size() >= row.whole.size() &&
                   bytes.compare(bytes.size() - row.whole.size(), row.whole.size(), row.whole) == 0;
        };
        const bool done = PollUntil(whole);
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(done) << "nothing was made of the file named on the command line";
    }
    const std::string encoded = ReadFile(files / "bad\xff\xfename.uue");
    EXPECT_NE(encoded.find(" bad\xff\xfename.bin\n"), std::string::npos) << encoded;
}

TEST_F(Desktop, SetupHasAnEmptyTitleBar) {
    StartTavrel();
    // Help menu, Setup.
    ASSERT_TRUE(x.Keys({"alt+h", "s"}));
    // Nothing stands in for the missing caption, such as the program's name.
    const auto sheet = x.WaitForWindow(" ");
    EXPECT_TRUE(sheet) << "no window with an empty title came up";
    if (sheet) {
        const auto name = x.Xdotool({"getwindowname", *sheet});
        ASSERT_TRUE(name);
        EXPECT_TRUE(name->trimmed().isEmpty()) << name->toStdString();
        ASSERT_TRUE(x.Keys({"Escape"}));
        EXPECT_TRUE(x.WaitForNoWindow(" "));
    }
}

// Under a window manager that frames the window and reports the frame's size, the outer frame
// is half the screen and centred, as the window is where nothing frames it.
TEST_F(Desktop, TheOuterFrameIsHalfTheScreenUnderAWindowManager) {
    const QString failed = x.StartWindowManager();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    StartTavrel();
    // The screen is 1024 x 768.
    const QRect half(256, 192, 512, 384);
    std::optional<XSession::Placement> place;
    const bool placed = PollUntil([&] {
        place = x.Place(window);
        return place && !place->frame.isNull() && place->outer == half;
    });
    ASSERT_TRUE(place);
    EXPECT_TRUE(placed) << "a frame of " << place->frame.left() << ", " << place->frame.top()
                        << ", " << place->frame.right() << ", " << place->frame.bottom()
                        << " around " << place->outer.width() << " x " << place->outer.height()
                        << " at " << place->outer.x() << ", " << place->outer.y();

    // Dragged by its title bar, it stays where it was put, at its size.
    const QPoint grip(half.center().x(), half.top() + place->frame.top() / 2);
    ASSERT_TRUE(x.Xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y()),
                           "mousedown", "1", "sleep", "0.2", "mousemove",
                           QString::number(grip.x() - 50), QString::number(grip.y() - 40), "sleep",
                           "0.2", "mousemove", QString::number(grip.x() - 100),
                           QString::number(grip.y() - 80), "sleep", "0.2", "mouseup", "1"}));
    const QRect moved = half.translated(-100, -80);
    EXPECT_TRUE(PollUntil([&] {
        place = x.Place(window);
        return place && place->outer == moved;
    }));
    // And there it stays: once Tavrel has answered keys sent after the move (the Setup sheet
    // opened and closed), it has handled every event the move brought, in order.
    ASSERT_TRUE(x.Keys({"alt+h", "s"}));
    ASSERT_TRUE(x.WaitForWindow(" "));
    ASSERT_TRUE(x.Keys({"Escape"}));
    ASSERT_TRUE(x.WaitForNoWindow(" "));
    place = x.Place(window);
    ASSERT_TRUE(place);
    EXPECT_EQ(moved, place->outer) << place->outer.x() << ", " << place->outer.y();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
