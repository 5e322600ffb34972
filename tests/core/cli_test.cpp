// tavrel-cli as a user runs it: arguments in; standard output, standard error and exit status out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/line_codec.h"
#include "codec/yenc_codec.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::RandomBytes;
using testing::ReadFile;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

struct CliResult {
    int status;
    std::string out, err;
};

// Runs tavrel-cli in `dir` with `args` (already quoted as needed) and optional standard input.
CliResult Cli(const TempDir& dir, const std::string& args,
              const std::string& stdin_file = "/dev/null") {
    const std::string command = "cd " + ShellQuote(dir.path()) + " && " +
                                ShellQuote(TAVREL_CLI_PATH) + " " + args + " <" +
                                ShellQuote(stdin_file) + " 2>" + ShellQuote(dir / ".stderr");
    const auto result = testing::RunCommand(command);
    std::string err = ReadFile(dir / ".stderr");
    ::unlink((dir / ".stderr").c_str());
    return {result.status, result.out, err};
}

const std::string kText = "begin 644 out.bin\n#86)C\n`\nend\n";  // "abc"
// A mail of two attachments, without its closing boundary.
const std::string kMail =
    "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
    "Content-Type: application/pdf; name=report.pdf\nContent-Transfer-Encoding: base64\n\n"
    "JVBERi0xLjQK\n--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n"
    "JVBERi0xLjQK\n";

TEST(Cli, DecodeBesideTheInput) {
    TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "sub/in.uue", kText);
    const CliResult got = Cli(dir, "decode sub/in.uue");
    EXPECT_EQ(0, got.status);
    EXPECT_EQ("Decoding sub/in.uue\nCreated file :out.bin\n", got.out);
    EXPECT_EQ("", got.err);
    EXPECT_EQ("abc", ReadFile(dir / "sub/out.bin"));
}

// Each outcome has its own exit status, and every nonzero one its reason on standard error,
// with -q as without (-q hides the log lines only).
TEST(Cli, DecodeResultsAndExitStatus) {
    struct Row {
        const char* what;
        std::string text;
        std::string out;  // after the "Decoding in.uue" line
        int status;
        std::string err;
    };
    for (const Row& row :
         {Row{"complete", kText, "Created file :out.bin\n", 0, ""},
          Row{"not uuencoded", "hello\n", "File is not in uuencode format.  File not decoded.\n", 3,
              "tavrel-cli: in.uue: is not in uuencode format; nothing was "
              "decoded\n"},
          Row{"incomplete", "begin 644 out.bin\n#86)C\n",
              "Created file :out.bin\nWarning : the text ended before its end "
              "line; out.bin is incomplete.\n",
              4,
              "tavrel-cli: out.bin: is incomplete: the text ended before its end "
              "line\n"},
          Row{"yEnc",
              "=ybegin line=128 size=3 name=y.bin\r\nKLM\r\n=yend size=3 crc32=c31bc297\r\n",
              "Created file :y.bin\n", 0, ""},
          Row{"yEnc of a wrong CRC-32",
              "=ybegin line=128 size=3 name=y.bin\r\nKLM\r\n=yend size=3 crc32=c31bc296\r\n",
              "Created file :y.bin\nWarning : its =yend crc32= says c31bc296, but the data "
              "decoded has the CRC-32 c31bc297; y.bin is incomplete.\n",
              4,
              "tavrel-cli: y.bin: is incomplete: its =yend crc32= says c31bc296, but the data "
              "decoded has the CRC-32 c31bc297\n"},
          Row{"yEnc of a damaged header",
              "=ybegin line=128 size=-3 name=y.bin\r\nKLM\r\n=yend size=3\r\n", "", 1,
              "tavrel-cli: y.bin: its yEnc header is damaged: size=-3 is not a number it can "
              "hold; its section was not decoded\n"},
          // A saved mail: its attachments, one named by its header and one named after the
          // text and its place among the header blocks.
          Row{"a mail", kMail + "--b--\n",
              "Created file :report.pdf\nCreated file :in.uue.part3.pdf\n", 0, ""},
          Row{"a mail cut before its closing boundary", kMail,
              "Created file :report.pdf\nCreated file :in.uue.part3.pdf\nWarning : the message "
              "ended before the closing boundary of its part; in.uue.part3.pdf is incomplete.\n",
              4,
              "tavrel-cli: in.uue.part3.pdf: is incomplete: the message ended before the closing "
              "boundary of its part\n"}}) {
        for (const bool quiet : {false, true}) {
            TempDir dir;
            WriteFile(dir / "in.uue", row.text);
            const CliResult got = Cli(dir, quiet ? "decode -q in.uue" : "decode in.uue");
            EXPECT_EQ(row.status, got.status) << row.what;
            EXPECT_EQ(quiet ? "" : "Decoding in.uue\n" + row.out, got.out) << row.what;
            EXPECT_EQ(row.err, got.err) << row.what << (quiet ? " -q" : "");
        }
    }
}

// When several outcomes meet in one command, a failure wins over an incomplete output, which
// wins over an input with nothing to decode; each reason is told.
TEST(Cli, TheExitStatusOfOutcomesThatMeet) {
    struct Row {
        std::vector<const char*> inputs;
        int status;
    };
    const std::string cut = "begin 644 cut.bin\n#86)C\n";
    for (const Row& row : {Row{{"plain", "cut"}, 4}, Row{{"cut", "plain"}, 4},
                           Row{{"plain", "missing"}, 1}, Row{{"cut", "missing", "plain"}, 1},
                           Row{{"plain", "good"}, 3}, Row{{"good", "cut"}, 4}}) {
        TempDir dir;
        WriteFile(dir / "plain", "hello\n");
        WriteFile(dir / "cut", cut);
        WriteFile(dir / "good", kText);
        std::string args = "decode -q";
        for (const char* input : row.inputs) args += std::string(" ") + input;
        const CliResult got = Cli(dir, args);
        EXPECT_EQ(row.status, got.status) << args;
        // One reason for each input that fell short, in order.
        std::string err;
        for (const std::string input : row.inputs) {
            if (input == "plain")
                err +=
                    "tavrel-cli: plain: is not in uuencode format; "
                    "nothing was decoded\n";
            if (input == "cut")
                err +=
                    "tavrel-cli: cut.bin: is incomplete: the text ended before its "
                    "end line\n";
            if (input == "missing") err += "tavrel-cli: missing: No such file or directory\n";
        }
        EXPECT_EQ(err, got.err) << args;
    }
    // An output in another folder is named where it is.
    TempDir dir;
    ::mkdir((dir / "restored").c_str(), 0755);
    WriteFile(dir / "cut", cut);
    EXPECT_EQ("tavrel-cli: restored/cut.bin: is incomplete: the text ended before its end line\n",
              Cli(dir, "decode -q --output-dir restored cut").err);
}

TEST(Cli, AnOutputKeptBesideTheNamedOneIsToldByTheNamesTheUserGave) {
    TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "sub/out", "the user's own file");
    WriteFile(dir / "in.uue", "begin 644 section.bin\n#86)C\n");  // no end line
    const CliResult got = Cli(dir, "decode -o sub/out in.uue");
    EXPECT_EQ(4, got.status);
    EXPECT_EQ(
        "Decoding in.uue\nCreated file :sub/out.incomplete\nWarning : the text ended before its "
        "end line; sub/out.incomplete is incomplete; the existing sub/out was left as it is.\n",
        got.out);
    EXPECT_EQ(
        "tavrel-cli: sub/out.incomplete: is incomplete: the text ended before its end line; the "
        "existing sub/out was left as it is\n",
        got.err);
    EXPECT_EQ("the user's own file", ReadFile(dir / "sub/out"));
    EXPECT_EQ("abc", ReadFile(dir / "sub/out.incomplete"));
}

TEST(Cli, ErrorsGoToStandardErrorAndTheOtherFilesAreStillDone) {
    TempDir dir;
    WriteFile(dir / "good.uue", kText);
    ::symlink("/etc/hostname", (dir / "out.bin").c_str());
    WriteFile(dir / "good2.uue", "begin 644 other.bin\n#86)C\n`\nend\n");
    const CliResult got = Cli(dir, "decode missing.uue good.uue good2.uue");
    EXPECT_EQ(1, got.status);
    EXPECT_EQ("Decoding good.uue\nDecoding good2.uue\nCreated file :other.bin\n", got.out);
    EXPECT_EQ(
        "tavrel-cli: missing.uue: No such file or directory\n"
        "tavrel-cli: out.bin: is a symbolic link; it was left as it is\n",
        got.err);
}

TEST(Cli, OutputDirAndStandardInput) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "in.uue", kText);
    EXPECT_EQ(0, Cli(dir, "decode --output-dir out -", dir / "in.uue").status);
    EXPECT_EQ("abc", ReadFile(dir / "out/out.bin"));
    EXPECT_EQ(0, Cli(dir, "decode -", dir / "in.uue").status);
    EXPECT_EQ("abc", ReadFile(dir / "out.bin"));
}

TEST(Cli, EncodeInPartsAndDecodeThemBack) {
    TempDir dir;
    const std::string data = RandomBytes(2000, 11);
    WriteFile(dir / "photo.jpg", data);
    const CliResult encoded = Cli(dir, "encode --part-size 1 photo.jpg");
    EXPECT_EQ(0, encoded.status);
    EXPECT_EQ(
        "Encoding photo.jpg\nCreated file : photo01.uue\nCreated file : photo02.uue\nCreated file "
        ": photo03.uue\n",
        encoded.out);
    ::mkdir((dir / "back").c_str(), 0755);
    const CliResult decoded =
        Cli(dir, "decode-multipart --output-dir back photo01.uue photo02.uue photo03.uue");
    EXPECT_EQ(0, decoded.status);
    EXPECT_EQ(
        "Decoding photo01.uue\nDecoding photo02.uue\nDecoding photo03.uue\nCreated file "
        ":photo.jpg\n",
        decoded.out);
    EXPECT_EQ(data, ReadFile(dir / "back/photo.jpg"));
    // Nothing of the join is left in the parts' folder.
    EXPECT_EQ((std::vector<std::string>{"back", "photo.jpg", "photo01.uue", "photo02.uue",
                                        "photo03.uue"}),
              dir.List());
}

TEST(Cli, AMissingPartStopsTheJoinAndNothingIsDecoded) {
    TempDir dir;
    WriteFile(dir / "photo.jpg", RandomBytes(2000, 12));
    Cli(dir, "encode --part-size 1 photo.jpg");
    ::unlink((dir / "photo.jpg").c_str());
    const CliResult got = Cli(dir, "decode-multipart photo01.uue gone.uue photo03.uue");
    EXPECT_EQ(1, got.status);
    EXPECT_EQ("tavrel-cli: gone.uue: No such file or directory\n", got.err);
    EXPECT_EQ((std::vector<std::string>{"photo01.uue", "photo02.uue", "photo03.uue"}), dir.List());
}

TEST(Cli, ChecksOfTheJoinSetTheExitStatus) {
    TempDir dir;
    WriteFile(dir / "photo.jpg", RandomBytes(2000, 13));
    Cli(dir, "encode --part-size 1 photo.jpg");
    ::mkdir((dir / "out").c_str(), 0755);
    struct Row {
        const char* args;
        int status;
        std::string out, err;
    };
    const std::string decoding = "Decoding photo01.uue\nDecoding photo02.uue\n";
    for (const Row& row :
         {Row{"photo02.uue photo01.uue photo03.uue", 4,
              "Decoding photo02.uue\nDecoding photo01.uue\nDecoding photo03.uue\nCreated file "
              ":photo.jpg\nWarning : photo02.uue: body lines before the begin line; the parts "
              "may be out of order.\n",
              "tavrel-cli: photo02.uue: body lines before the begin line; the parts may be out "
              "of order\n"},
          Row{"photo01.uue photo02.uue ./photo02.uue photo03.uue", 1,
              decoding + "Decoding photo02.uue\nDecoding photo03.uue\n",
              "tavrel-cli: ./photo02.uue: is the same file as photo02.uue; each part is read "
              "once\n"}}) {
        const CliResult got =
            Cli(dir, std::string("decode-multipart --output-dir out ") + row.args);
        EXPECT_EQ(row.status, got.status) << row.args;
        EXPECT_EQ(row.out, got.out) << row.args;
        EXPECT_EQ(row.err, got.err) << row.args;
    }
}

// Decode All: --list prints a line per set and creates nothing; the exit status says whether
// every set found was complete (0), one was not (4), or nothing to decode was found (3).
TEST(Cli, DecodeAllListsTheSetsAndItsExitStatusSaysWhatItFound) {
    TempDir dir;
    ::mkdir((dir / "in").c_str(), 0755);
    ::mkdir((dir / "out").c_str(), 0755);
    ::mkdir((dir / "plain").c_str(), 0755);
    const std::string photo = RandomBytes(2000, 14);
    WriteFile(dir / "in/photo.jpg", photo);
    Cli(dir, "encode --part-size 1 in/photo.jpg");
    ::unlink((dir / "in/photo.jpg").c_str());
    WriteFile(dir / "in/readme.txt", "no section here\n");
    WriteFile(dir / "plain/readme.txt", "no section here\n");
    struct Row {
        const char* args;
        const char* remove;  // a part removed before the row runs ("": none)
        int status;
        std::string out, err;
    };
    for (const Row& row : {
             Row{"decode-all --list in", "", 0, "photo.jpg: complete, 3 parts\n", ""},
             Row{"decode-all -q --output-dir out in", "", 0, "", ""},
             Row{"decode-all --list in", "in/photo02.uue", 4,
                 "photo.jpg: incomplete, parts 1, 3 of 3 (missing 2)\n", ""},
             Row{"decode-all -q in", "", 4, "",
                 "tavrel-cli: photo.jpg: part 2 of 3 missing; it was not created\n"},
             Row{"decode-all plain", "", 3, "",
                 "tavrel-cli: plain: nothing to decode was found in 1 file\n"},
         }) {
        if (*row.remove) ::unlink((dir / row.remove).c_str());
        const CliResult got = Cli(dir, row.args);
        EXPECT_EQ(row.status, got.status) << row.args;
        EXPECT_EQ(row.out, got.out) << row.args;
        EXPECT_EQ(row.err, got.err) << row.args;
    }
    // Only the decode of the complete set made a file.
    EXPECT_EQ(photo, ReadFile(dir / "out/photo.jpg"));
    EXPECT_FALSE(testing::Exists(dir / "in/photo.jpg"));
}

// The set of the report that asked for names that sort: 1,500,000 bytes in 10 K parts.
TEST(Cli, ALargeSetIsNamedSoThatTheShellsOrderIsItsOwn) {
    TempDir dir;
    const std::string data = RandomBytes(1500000, 14);
    WriteFile(dir / "photo.jpg", data);
    const CliResult encoded = Cli(dir, "encode --part-size 10 photo.jpg");
    ASSERT_EQ(0, encoded.status);
    std::string created;
    for (int n = 1; n <= 203; ++n) {
        const std::string number = std::to_string(n);
        created += "Created file : photo" + std::string(3 - number.size(), '0') + number + ".uue\n";
    }
    EXPECT_EQ("Encoding photo.jpg\n" + created, encoded.out);
    ::unlink((dir / "photo.jpg").c_str());

    // The parts as the shell lists them, in plain byte order.
    const CliResult joined = Cli(dir, "decode-multipart photo*.uue");
    EXPECT_EQ(0, joined.status);
    EXPECT_EQ(0u, joined.out.find("Decoding photo001.uue\nDecoding photo002.uue\n"));
    EXPECT_NE(std::string::npos,
              joined.out.find("Decoding photo203.uue\nCreated file :photo.jpg\n"));
    EXPECT_EQ(std::string::npos, joined.out.find("Warning"));
    EXPECT_EQ(data, ReadFile(dir / "photo.jpg"));
    ::unlink((dir / "photo.jpg").c_str());

    // Named with two digits, the shell puts photo100 to photo109 after photo10, and so on:
    // 913,425 bytes of the file come out of the parts up to photo203's end line, and the
    // parts listed after it are reported.
    for (int n = 1; n <= 99; ++n) {
        const std::string number = std::to_string(n);
        const std::string two =
            std::string(2 - std::min<std::size_t>(2, number.size()), '0') + number;
        ASSERT_EQ(0, ::rename((dir / ("photo0" + two + ".uue")).c_str(),
                              (dir / ("photo" + two + ".uue")).c_str()));
    }
    const CliResult shuffled = Cli(dir, "decode-multipart photo*.uue");
    EXPECT_EQ(4, shuffled.status);
    EXPECT_EQ(913425u, ReadFile(dir / "photo.jpg").size());
    std::string warnings;
    for (int n = 21; n <= 99; ++n) {
        warnings += "Warning : photo" + std::to_string(n) +
                    ".uue: body lines after the end line; the parts may be out of order.\n";
    }
    EXPECT_NE(std::string::npos, shuffled.out.find("Created file :photo.jpg\n" + warnings));
}

// The join reads the parts where they lie: it writes nothing beside them, and no file larger
// than its output anywhere (no copy of the joined text).
TEST(Cli, TheJoinWorksFromAReadOnlyFolderAndWritesOnlyItsOutput) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // for a command run as another user, below
    ASSERT_EQ(0, ::mkdir((dir / "parts").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((dir / "out").c_str(), 0755));
    ::chmod((dir / "out").c_str(), 0777);
    const std::string data = RandomBytes(128 * 1024, 15);
    WriteFile(dir / "parts/photo.jpg", data);
    ASSERT_EQ(0, Cli(dir, "encode --part-size 16 parts/photo.jpg").status);
    ::unlink((dir / "parts/photo.jpg").c_str());
    std::string parts;
    std::string before;
    for (int n = 1; n <= 12; ++n) {
        const std::string part =
            "parts/photo" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".uue";
        parts += " " + part;
        before += ReadFile(dir / part);
    }
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "parts"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> listed = listing();
    ASSERT_EQ(12u, listed.size());
    ASSERT_EQ(0, ::chmod((dir / "parts").c_str(), 0555));

    // Root writes into any folder, so the command runs as an ordinary user then. No file may
    // grow past the output's size (the limit is in blocks of 512 bytes).
    const std::string run =
        "cd " + ShellQuote(dir.path()) + " && ulimit -f " + std::to_string(data.size() / 512) +
        " && " + (::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
        ShellQuote(TAVREL_CLI_PATH) + " decode-multipart ";
    const auto joined = testing::RunCommand(run + "--output-dir out" + parts + " 2>&1");
    EXPECT_EQ(0, joined.status) << joined.out;
    EXPECT_EQ(data, ReadFile(dir / "out/photo.jpg"));

    // Beside the first part, the output can't be created, and nothing else happens.
    const auto beside = testing::RunCommand(run + parts.substr(1) + " 2>&1");
    EXPECT_EQ(1, beside.status);
    EXPECT_NE(std::string::npos, beside.out.find("tavrel-cli: parts: Permission denied\n"))
        << beside.out;

    std::string after;
    for (const std::string& name : listed) after += ReadFile(dir / ("parts/" + name));
    EXPECT_EQ(before, after);
    EXPECT_EQ(listed, listing());
}

// A folder the user may write and search but not list (a drop box, mode 0300) takes outputs;
// a folder the user may not write refuses them, and the message names the folder, not a file
// in it that the user could write.
TEST(Cli, ADropBoxTakesOutputsAndAClosedFolderIsNamed) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // for a command run as another user, below
    const bool root = ::geteuid() == 0;
    for (const char* folder : {"box", "ro"}) ASSERT_EQ(0, ::mkdir((dir / folder).c_str(), 0700));
    WriteFile(dir / "in.uue", kText);
    WriteFile(dir / "f", "data");
    WriteFile(dir / "box/in.uue", kText);
    WriteFile(dir / "ro/out.bin", "the user's, writable");
    if (root) {
        for (const char* path : {"box", "box/in.uue", "ro", "ro/out.bin"})
            ASSERT_EQ(0, ::chown((dir / path).c_str(), 65534, 65534));
    }
    ASSERT_EQ(0, ::chmod((dir / "box").c_str(), 0300));
    ASSERT_EQ(0, ::chmod((dir / "ro").c_str(), 0500));
    // Root writes into any folder, so the commands run as an ordinary user then.
    const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Row {
        std::string args;
        int status;
        std::string err;
    };
    for (const Row& row : {
             Row{"decode --output-dir box in.uue", 0, ""},
             Row{"encode -o box/named.uue f", 0, ""},
             Row{"decode box/in.uue", 0, ""},
             Row{"decode --output-dir ro in.uue", 1, "tavrel-cli: ro: Permission denied\n"},
             Row{"encode -o ro/out.bin f", 1, "tavrel-cli: ro: Permission denied\n"},
         }) {
        const auto got =
            testing::RunCommand("cd " + ShellQuote(dir.path()) + " && " + as_user +
                                ShellQuote(TAVREL_CLI_PATH) + " " + row.args + " 2>&1 >/dev/null");
        EXPECT_EQ(row.status, got.status) << row.args << ": " << got.out;
        EXPECT_EQ(row.err, got.out) << row.args;
    }
    ::chmod((dir / "box").c_str(), 0700);
    ::chmod((dir / "ro").c_str(), 0700);
    EXPECT_EQ("abc", ReadFile(dir / "box/out.bin"));
    EXPECT_EQ(testing::ReferenceText("f", "data"), ReadFile(dir / "box/named.uue"));
    EXPECT_EQ((std::vector<std::string>{"in.uue", "named.uue", "out.bin"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "box"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }());
    EXPECT_EQ("the user's, writable", ReadFile(dir / "ro/out.bin"));
}

// yEnc goes to .yenc files; a set's parts are numbered as the classic ones are. Its first line
// states the size, so standard input must be a regular file: a device or a pipe is refused before
// anything is written.
TEST(Cli, EncodeYenc) {
    TempDir dir;
    const std::string data = RandomBytes(2000, 5);
    WriteFile(dir / "f.bin", data);
    CliResult got = Cli(dir, "encode --yenc f.bin");
    EXPECT_EQ(0, got.status) << got.err;
    EXPECT_EQ("Encoding f.bin\nCreated file : f.yenc\n", got.out);
    EXPECT_EQ(0u, ReadFile(dir / "f.yenc").find("=ybegin line=128 size=2000 name=f.bin\r\n"));
    got = Cli(dir, "encode --yenc --part-size 1 f.bin");
    EXPECT_EQ(0, got.status) << got.err;
    EXPECT_EQ(
        "Encoding f.bin\nCreated file : f01.yenc\nCreated file : f02.yenc\nCreated file "
        ": f03.yenc\n",
        got.out);
    // Standard input that is a file has its size; its text goes to standard output.
    got = Cli(dir, "encode --yenc --name g.bin", dir / "f.bin");
    EXPECT_EQ(0, got.status) << got.err;
    const std::string text = ReadFile(dir / "f.yenc");
    EXPECT_EQ(text.substr(text.find('\n')), got.out.substr(got.out.find('\n')));
    EXPECT_EQ(0u, got.out.find("=ybegin line=128 size=2000 name=g.bin\r\n"));
    got = Cli(dir, "encode --yenc --name g.bin -o g.yenc -");
    EXPECT_EQ(1, got.status);
    EXPECT_EQ(
        "tavrel-cli: -: yEnc states the size in its first line, and this input's size is not known "
        "before it is read (it is not a regular file)\n",
        got.err);
    EXPECT_FALSE(testing::Exists(dir / "g.yenc"));
}

TEST(Cli, UsageErrors) {
    TempDir dir;
    WriteFile(dir / "f", "x");
    for (const char* args : {"", "frobnicate f", "decode-multipart", "encode --part-size -1 f",
                             "encode --part-size 2097152 f", "encode --part-size x f", "encode -",
                             "encode --base64 --yenc f"}) {
        const CliResult got = Cli(dir, args);
        EXPECT_EQ(2, got.status) << args;
        EXPECT_FALSE(got.err.empty()) << args;
    }
    EXPECT_EQ((std::vector<std::string>{"f"}), dir.List());
    const CliResult version = Cli(dir, "--version");
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(0u, version.out.find("tavrel-cli 1.6"));
    const CliResult help = Cli(dir, "--help");
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("Exit status"));
    EXPECT_EQ(version.out, Cli(dir, "-v").out);
    // What was wrong, in the user's words: the word that names no command, the option that
    // lacks its value.
    struct Row {
        const char* args;
        std::string err;  // its first line
    };
    for (const Row& row :
         {Row{"frobnicate f", "tavrel-cli: \"frobnicate\" is not a command\n"},
          Row{"encode --part-size", "tavrel-cli: --part-size needs a size in kilobytes\n"},
          Row{"encode --part-size --base64 f",
              "tavrel-cli: --part-size needs a size in kilobytes\n"},
          Row{"encode f --part-size", "tavrel-cli: --part-size needs a size in kilobytes\n"}}) {
        const CliResult got = Cli(dir, row.args);
        EXPECT_EQ(2, got.status) << row.args;
        EXPECT_EQ(row.err, got.err.substr(0, got.err.find('\n') + 1)) << row.args;
    }
}

// Each command's help says what goes after an option, never the parser's "TEXT".
TEST(Cli, HelpPlaceholdersSayWhatGoesThere) {
    TempDir dir;
    for (const auto& [command, placeholders] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"decode", {"FILE ...", "--output-dir DIR", "-o,--output OUT"}},
             {"encode", {"FILE ...", "--part-size KB", "--output-dir DIR", "--name NAME"}},
             {"decode-multipart", {"PART ...", "--output-dir DIR", "-o,--output OUT"}}}) {
        const std::string help = Cli(dir, command + " --help").out;
        EXPECT_EQ(std::string::npos, help.find("TEXT")) << help;
        for (const std::string& placeholder : placeholders)
            EXPECT_NE(std::string::npos, help.find("  " + placeholder + " ")) << help;
    }
}

// --name states a file's name in the begin line: never a path, never one no decoder accepts.
TEST(Cli, TheNameGivenIsAFilesName) {
    struct Row {
        std::string name;
        int status;
        std::string stated;  // the name in the begin line, when the encode is done
    };
    for (const Row& row :
         {Row{"", 2, ""}, Row{".", 2, ""}, Row{"..", 2, ""}, Row{"dir/", 2, ""},
          Row{"../..", 2, ""}, Row{"a\nb", 2, ""}, Row{"a\rb", 2, ""}, Row{"../../etc/x", 0, "x"},
          Row{"/tmp/y.bin", 0, "y.bin"}, Row{"..x", 0, "..x"}}) {
        TempDir dir;
        WriteFile(dir / "f", "abc");
        const CliResult got = Cli(dir, "encode -o - --name " + ShellQuote(row.name) + " f");
        EXPECT_EQ(row.status, got.status) << row.name;
        if (row.status == 2) {
            EXPECT_EQ(0u, got.err.find("tavrel-cli: --name")) << got.err;
            EXPECT_EQ("", got.out) << row.name;
        } else {
            EXPECT_EQ(testing::ReferenceText(row.stated, "abc"), got.out) << row.name;
        }
        EXPECT_EQ((std::vector<std::string>{"f"}), dir.List()) << row.name;
    }
}

TEST(Cli, EncodeRefusesToOverwriteItsSource) {
    TempDir dir;
    WriteFile(dir / "notes.uue", kText);
    const CliResult got = Cli(dir, "encode notes.uue");
    EXPECT_EQ(1, got.status);
    EXPECT_EQ("tavrel-cli: notes.uue: it is the file being read and would be overwritten\n",
              got.err);
    EXPECT_EQ(kText, ReadFile(dir / "notes.uue"));
}

// The command line replaces a file that was there, as scripts expect, and says so on a line of
// its own after the output's line; a fresh name, or one the command made itself, gets none.
TEST(Cli, AFileThatWasThereIsReplacedAndTheLogSaysSo) {
    TempDir dir;
    WriteFile(dir / ".bashrc", "the user's settings");
    WriteFile(dir / "mail.uue", "begin 644 .bashrc\n#86)C\n`\nend\n" + kText + kText);
    const CliResult got = Cli(dir, "decode mail.uue");
    EXPECT_EQ(0, got.status) << got.err;
    EXPECT_EQ(
        "Decoding mail.uue\nCreated file :.bashrc\nWarning : the file that was there as "
        ".bashrc was replaced.\nCreated file :out.bin\nCreated file :out.bin\n",
        got.out);
    EXPECT_EQ("abc", ReadFile(dir / ".bashrc"));
}

TEST(Cli, NoOutputReplacesAnotherInputOfTheCommand) {
    TempDir dir;
    WriteFile(dir / "a", "source");
    WriteFile(dir / "a.uue", kText);
    CliResult got = Cli(dir, "encode a a.uue");
    EXPECT_EQ(1, got.status);
    EXPECT_EQ(kText, ReadFile(dir / "a.uue"));
    EXPECT_NE(std::string::npos,
              got.err.find("tavrel-cli: a.uue: is an input of this command; the output of a "
                           "was not written over it\n"))
        << got.err;

    WriteFile(dir / "first.uue", "begin 644 b.uue\n#86)C\n`\nend\n");
    WriteFile(dir / "b.uue", kText);
    got = Cli(dir, "decode first.uue b.uue");
    EXPECT_EQ(1, got.status);
    EXPECT_EQ(
        "tavrel-cli: b.uue: is an input of this command; the output of first.uue was not "
        "written over it\n",
        got.err);
    EXPECT_EQ(kText, ReadFile(dir / "b.uue"));
    EXPECT_EQ("abc", ReadFile(dir / "out.bin"));  // b.uue's own section
}

// A codec path forced with TAVREL_CODEC that cannot be used is said once on standard error, for
// the classic and the base64 codec together, and nothing is said when the forced path runs.
TEST(Cli, SaysOnceWhenTheForcedCodecPathCannotBeUsed) {
    const std::string best = ChooseLineCodec(nullptr, AllLineCodecs()).codec->name;
    testing::TempDir dir;
    testing::WriteFile(dir / "data", std::string(1000, 'x'));
    const auto run = [&](const std::string& forced) {
        return testing::RunCommand("cd " + testing::ShellQuote(dir.path()) +
                                   " && TAVREL_CODEC=" + forced + " " + TAVREL_CLI_PATH +
                                   " encode --output-dir . data 2>&1 >/dev/null");
    };
    EXPECT_EQ(
        run("bogus").out, "tavrel: TAVREL_CODEC=bogus: no such codec path (" +
                              [] {
                                  std::string known;
                                  for (const LineCodec* codec : AllLineCodecs()) {
                                      known +=
                                          (known.empty() ? "" : ", ") + std::string(codec->name);
                                  }
                                  return known;
                              }() +
                              "); using " + best + "\n");
    for (const LineCodec* codec : AllLineCodecs()) {
        const std::string said = run(codec->name).out;
        if (codec->supported()) {
            EXPECT_EQ(said, "") << codec->name;
        } else {
            EXPECT_EQ(said.rfind("tavrel: TAVREL_CODEC=" + std::string(codec->name) +
                                     ": this processor lacks ",
                                 0),
                      0u)
                << said;
        }
    }
    // A path of the yEnc codec alone is said to be so, with what the other forms use.
    for (const YencCodec* codec : AllYencCodecs()) {
        const std::string name = codec->name;
        const auto shared = std::any_of(AllLineCodecs().begin(), AllLineCodecs().end(),
                                        [&](const LineCodec* line) { return name == line->name; });
        if (shared || !codec->supported()) continue;
        EXPECT_EQ(run(name).out, "tavrel: TAVREL_CODEC=" + name +
                                     ": a path of the yEnc codec alone; the other forms use " +
                                     best + "\n");
    }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(Cli, PartSizesAreDecimalAndErrorsNameTheProgram) {
    struct Row {
        const char* args;
        int status;
        std::size_t parts;  // part files written
    };
    for (const Row& row :
         {Row{"encode --part-size 010 f", 0, 3}, Row{"encode --part-size 08 f", 0, 4},
          Row{"encode --part-size 0x10 f", 2, 0}, Row{"encode --part-size 1e3 f", 2, 0},
          Row{"encode --part-size 99999999999999999999999 f", 2, 0},
          Row{"encode --output-dir '' f", 2, 0}, Row{"decode --output-dir '' f", 2, 0},
          Row{"frobnicate", 2, 0}, Row{"decode --bogus f", 2, 0}}) {
        TempDir dir;
        WriteFile(dir / "f", RandomBytes(20000, 3));
        const CliResult got = Cli(dir, row.args);
        EXPECT_EQ(row.status, got.status) << row.args;
        if (row.status == 2) {
            EXPECT_EQ(0u, got.err.find("tavrel-cli: ")) << row.args << ": " << got.err;
        }
        // 20000 bytes make 448 lines: three parts of 165 lines in 10 KB (010 is ten, not the
        // octal eight), four of 132 in 8 KB.
        EXPECT_EQ(dir.List().size(), 1 + row.parts) << row.args;
    }
    TempDir dir;
    WriteFile(dir / "f", "x");
    const CliResult overflow = Cli(dir, "encode --part-size 99999999999999999999999 f");
    EXPECT_NE(std::string::npos, overflow.err.find("99999999999999999999999")) << overflow.err;
}

TEST(Cli, AFailedWriteOnStandardOutputIsAFailure) {
    TempDir dir;
    WriteFile(dir / "in.uue", kText);
    const CliResult full = Cli(dir, "decode in.uue >/dev/full");
    EXPECT_EQ(1, full.status);
    EXPECT_EQ("tavrel-cli: standard output: No space left on device\n", full.err);
    EXPECT_EQ("abc", ReadFile(dir / "out.bin"));
    // A reader that closes the pipe early ends the log quietly.
    const CliResult closed = Cli(dir, "decode in.uue | head -c 3 >/dev/null");
    EXPECT_EQ("", closed.err);
}

TEST(Cli, TheProgressLineIsClearedBeforeALogLine) {
    TempDir dir;
    WriteFile(dir / "big", RandomBytes(3 << 20, 4));
    const CliResult got = Cli(dir, "encode --progress big 2>&1");
    EXPECT_EQ(0, got.status);
    // Every log line starts on a line of its own: after a newline or a cleared line.
    for (const char* line : {"Encoding big", "Created file : big.uue"}) {
        const std::size_t at = got.out.find(line);
        ASSERT_NE(std::string::npos, at) << got.out;
        EXPECT_TRUE(at == 0 || got.out[at - 1] == '\n' || got.out.compare(at - 3, 3, "\033[K") == 0)
            << ::testing::PrintToString(got.out);
    }
}

TEST(Cli, ASignalCancelsTheRunAndEndsWithItsStatus) {
    for (const auto& [signal, status] : {std::pair{"INT", 130}, std::pair{"TERM", 143}}) {
        TempDir dir;
        // Standard input never ends, so only the signal can end the run. The signal is sent once
        // the program has read a megabyte, well into the section: one sent before the program
        // could catch it would be lost where the shell starts it ignoring SIGINT, and one sent
        // before the begin line was read would find nothing to cancel. The output's size is
        // bounded, so that a run the signal failed to stop ends too.
        const std::string script =
            "ulimit -f 4000000; (printf 'begin 644 out.bin\\n'; yes M" + std::string(60, 'A') +
            ") | " + ShellQuote(TAVREL_CLI_PATH) +
            " decode - >log & pid=$!; while [ \"$(awk '/^rchar:/ {print $2}' /proc/$pid/io)\" -lt "
            "1048576 ]; do sleep 0.1; "
            "done; kill -" +
            signal + " $pid; wait $pid; echo $?";
        const auto got =
            testing::RunCommand("cd " + ShellQuote(dir.path()) + " && sh -c " + ShellQuote(script));
        EXPECT_EQ(std::to_string(status) + "\n", got.out) << signal;
        const std::string log = ReadFile(dir / "log");
        EXPECT_EQ(
            "Decoding -\nCreated file :out.bin\n"
            "Warning : decoding was cancelled; out.bin is incomplete.\n",
            log)
            << signal;
        // The partial output is named in the log, and no temporary is left.
        EXPECT_EQ((std::vector<std::string>{"log", "out.bin"}), dir.List()) << signal;
    }
}

// Whether the process `pid` catches `signal` and sleeps in the kernel waiting on a pipe or a
// FIFO: its wait channel is a pipe's read or write, or a poll or select of descriptors.
bool WaitsOnAPipe(pid_t pid, int signal) {
    const std::string proc = "/proc/" + std::to_string(pid);
    bool sleeping = false, catches = false;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0) sleeping = line.find("S (sleeping)") != std::string::npos;
        if (line.rfind("SigCgt:", 0) == 0)
            catches = (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    std::ifstream wchan(proc + "/wchan");
    std::string channel;
    std::getline(wchan, channel);
    const bool waits = channel.find("pipe") != std::string::npos ||
                       channel.find("poll") != std::string::npos ||
                       channel.find("select") != std::string::npos;
    return sleeping && catches && waits;
}

// Starts tavrel-cli in `dir` with `args`, standard input on `in`, standard output on `out` and
// standard error into the file "err"; once it waits on a pipe or FIFO with its handler of
// `signal` in place, sends it `signal`. Its exit status, or -1 when it is still there two
// seconds later (it is then killed).
int ExitAfterSignal(const TempDir& dir, const std::vector<std::string>& args, int in, int out,
                    int signal) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::chdir(dir.path().c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0)
            ::_exit(99);
        std::vector<char*> argv{const_cast<char*>(TAVREL_CLI_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TAVREL_CLI_PATH, argv.data());
        ::_exit(98);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!WaitsOnAPipe(pid, signal)) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "tavrel-cli never came to wait on a pipe";
            break;
        }
        ::usleep(5000);
    }
    ::kill(pid, signal);
    int status = 0;
    for (int waited = 0; waited < 200; ++waited) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// A signal ends the run at once while it waits on another process: reading from a writer that
// stays silent (standard input, a FIFO), or writing to a reader that stopped reading (a FIFO,
// standard output).
TEST(Cli, ASignalEndsAWaitOnAnotherProcess) {
    enum class Wait { kStdin, kFifoIn, kFifoOut, kStdout };
    struct Row {
        const char* what;
        Wait wait;
        std::vector<std::string> args;
    };
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        for (const Row& row : {
                 Row{"decode of silent standard input", Wait::kStdin, {"decode", "-"}},
                 Row{"encode of silent standard input",
                     Wait::kStdin,
                     {"encode", "-o", "t.uue", "--name", "n", "-"}},
                 Row{"decode of a silent FIFO", Wait::kFifoIn, {"decode", "-o", "out", "fifo"}},
                 Row{"encode into a FIFO nobody reads",
                     Wait::kFifoOut,
                     {"encode", "-o", "fifo", "big"}},
                 Row{"encode onto standard output nobody reads",
                     Wait::kStdout,
                     {"encode", "-o", "-", "big"}},
             }) {
            TempDir dir;
            WriteFile(dir / "big", RandomBytes(1 << 20, 23));
            const std::string fifo = dir / "fifo";
            ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
            int in_pipe[2], out_pipe[2];
            ASSERT_EQ(0, ::pipe(in_pipe));
            ASSERT_EQ(0, ::pipe(out_pipe));
            // This process holds the other end of each, and neither writes nor reads it.
            const int held_fifo = ::open(fifo.c_str(), O_RDWR);
            const int log = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT, 0644);
            const int null = ::open("/dev/null", O_RDWR);
            const int in = row.wait == Wait::kStdin ? in_pipe[0] : null;
            const int out = row.wait == Wait::kStdout ? out_pipe[1] : log;
            const int got = ExitAfterSignal(dir, row.args, in, out, signal);
            for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], held_fifo, log, null})
                ::close(fd);
            EXPECT_EQ(status, got) << row.what << " (-1: it went on waiting)";
            // No error: the log (there when standard output carries the data) at most.
            EXPECT_EQ(std::string::npos, ReadFile(dir / "err").find("tavrel-cli:"))
                << row.what << ": " << ReadFile(dir / "err");
            for (const std::string& name : dir.List())
                EXPECT_NE(0u, name.rfind(".tavrel-", 0)) << row.what << ": " << name;
        }
    }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Runs a shell line in `dir` with $CLI standing for tavrel-cli.
testing::CommandResult Shell(const TempDir& dir, const std::string& line) {
    return testing::RunCommand("cd " + ShellQuote(dir.path()) +
                               " && CLI=" + ShellQuote(TAVREL_CLI_PATH) + " && " + line);
}

TEST(Cli, PipesBothWaysAndNamedOutputs) {
    const std::string data = RandomBytes(100000, 21);
    struct Row {
        const char* what;
        std::string line;
        int status;
        std::string out;  // standard output, when not ""
    };
    const std::string text = testing::ReferenceText("data.bin", data);
    for (const Row& row : {
             Row{"stdin to stdout and back",
                 "$CLI encode --name data.bin -o - <f 2>log | $CLI decode -o - 2>>log", 0, data},
             // Standard input that another program read part way: what is left of it.
             Row{"stdin read part way",
                 "(dd bs=1000 count=1 of=/dev/null status=none && $CLI encode --name data.bin -o "
                 "- 2>log) <f | $CLI decode -o - 2>>log",
                 0, data.substr(1000)},
             Row{"stdin read part way, base64",
                 "(dd bs=1000 count=1 of=/dev/null status=none && $CLI encode --base64 --name "
                 "data.bin -o - 2>log) <f | $CLI decode -o - 2>>log",
                 0, data.substr(1000)},
             Row{"a file to stdout", "$CLI encode -o - f 2>log", 0,
                 testing::ReferenceText("f", data)},
             Row{"the text named", "$CLI encode --name data.bin -o t.uue f >log && cat t.uue", 0,
                 text},
             Row{"to /dev/null", "$CLI encode -o /dev/null f >log", 0, ""},
             Row{"to a link", "ln -s f link && $CLI encode -o link f >log 2>&1", 1, ""},
             Row{"to a folder", "mkdir sub && $CLI decode -o sub f >log 2>&1", 1, ""},
             Row{"over the input", "$CLI encode -o f f >log 2>&1", 1, ""},
             Row{"stdin needs a name", "$CLI encode -o - <f >log 2>&1", 2, ""},
             Row{"stdin is encoded on its own", "$CLI encode --name x - f <f >log 2>&1", 2, ""},
             Row{"stdin and parts", "$CLI encode --name x --part-size 1 <f >log 2>&1", 2, ""},
             Row{"-o takes one input", "$CLI decode -o x f f >log 2>&1", 2, ""},
             Row{"-o and parts", "$CLI encode -o x --part-size 1 f >log 2>&1", 2, ""},
             Row{"no made-up path", "$CLI encode /dev/stdin <f >log 2>&1", 1, ""},
             Row{"quiet", "$CLI encode -q f >log", 0, ""},
         }) {
        TempDir dir;
        WriteFile(dir / "f", data);
        const auto got = Shell(dir, row.line);
        EXPECT_EQ(row.status, got.status) << row.what << ": " << ReadFile(dir / "log");
        if (!row.out.empty()) {
            EXPECT_TRUE(row.out == got.out) << row.what;
        }
        EXPECT_EQ(data, ReadFile(dir / "f")) << row.what;
        if (std::string(row.what) == "to a link") {
            EXPECT_EQ(data, ReadFile(dir / "link"));
        }
        if (std::string(row.what) == "quiet") {
            EXPECT_EQ("", ReadFile(dir / "log"));
            EXPECT_EQ(testing::ReferenceText("f", data), ReadFile(dir / "f.uue"));
        }
        if (row.status == 0 && !row.out.empty()) {
            // The log went to standard error, beside the data.
            EXPECT_NE(std::string::npos, ReadFile(dir / "log").find("Created file")) << row.what;
        }
    }
}

// As other filters: with no file, decode reads standard input and encode reads it and writes
// its text to standard output (then needing --name); the log goes to standard error.
TEST(Cli, StandardStreamsByDefault) {
    const std::string data = RandomBytes(5000, 22);
    TempDir dir;
    WriteFile(dir / "f", data);
    const auto piped =
        Shell(dir, "$CLI encode --name data.bin <f 2>log1 | $CLI decode -o - 2>log2 >back");
    EXPECT_EQ(0, piped.status) << ReadFile(dir / "log1") << ReadFile(dir / "log2");
    EXPECT_EQ(data, ReadFile(dir / "back"));
    EXPECT_EQ("Encoding -\nCreated file : standard output\n", ReadFile(dir / "log1"));
    EXPECT_EQ("Decoding -\nCreated file :standard output\n", ReadFile(dir / "log2"));
    // `encode -` alone is the same; decode with no file creates what the text names.
    const auto dash = Shell(dir, "$CLI encode -q --name data.bin - <f | $CLI decode >log 2>&1");
    EXPECT_EQ(0, dash.status) << ReadFile(dir / "log");
    EXPECT_EQ(data, ReadFile(dir / "data.bin"));
    // Without --name, the command line is wrong, and the error names the option.
    const CliResult unnamed = Cli(dir, "encode", dir / "f");
    EXPECT_EQ(2, unnamed.status);
    EXPECT_EQ(0u, unnamed.err.find("tavrel-cli: --name is required")) << unnamed.err;
    EXPECT_EQ("", unnamed.out);
}

// Runs tavrel-cli with `args` and standard input on a terminal (a pseudo-terminal); returns its
// exit status and puts what it wrote on standard error into `err`.
int CliOnATerminal(const TempDir& dir, const std::vector<std::string>& args, std::string& err) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
    const std::string slave_name = ::ptsname(master);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        const int errfile = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (slave < 0 || errfile < 0 || null < 0 || ::chdir(dir.path().c_str()) != 0) _exit(120);
        ::dup2(slave, 0);
        ::dup2(null, 1);
        ::dup2(errfile, 2);
        std::vector<char*> argv{const_cast<char*>(TAVREL_CLI_PATH)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TAVREL_CLI_PATH, argv.data());
        _exit(121);
    }
    // Two seconds at most: a program that waits for typing is killed (-1).
    int status = 0;
    int got = -1;
    for (int tick = 0; tick < 200; ++tick) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            got = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            break;
        }
        ::usleep(10000);
    }
    if (got == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    err = ReadFile(dir / "err");
    return got;
}

TEST(Cli, DecodeWithNoFileRefusesATerminal) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decode"}, std::vector<std::string>{"decode", "-o", "x"}}) {
        std::string err;
        EXPECT_EQ(2, CliOnATerminal(dir, args, err)) << args.size() << " (-1: it waited)";
        EXPECT_EQ(0u, err.find("tavrel-cli: FILE is required: standard input is a terminal"))
            << err;
    }
    EXPECT_EQ((std::vector<std::string>{"err"}), dir.List());
}

// Standard input of unknown size: the progress line tells the bytes read and the rate while
// input still arrives, never a share of a whole it can't know. A file's size is known, so its
// line shows the percentage.
TEST(Cli, TheProgressOfAnInputOfUnknownSizeHasNoPercentage) {
    TempDir dir;
    WriteFile(dir / "big", RandomBytes(1 << 20, 5));
    const auto piped = Shell(dir,
                             "(cat big; sleep 0.6; cat big) | $CLI encode --progress --name big "
                             "-o - 2>err >/dev/null");
    EXPECT_EQ(0, piped.status);
    const std::string err = ReadFile(dir / "err");
    EXPECT_EQ(std::string::npos, err.find('%')) << ::testing::PrintToString(err);
    EXPECT_NE(std::string::npos, err.find("Encoding ")) << ::testing::PrintToString(err);
    EXPECT_NE(std::string::npos, err.find(" MiB")) << ::testing::PrintToString(err);
    EXPECT_NE(std::string::npos, err.find("/s")) << ::testing::PrintToString(err);

    const auto file = Shell(dir, "$CLI encode --progress -o - big 2>err >/dev/null");
    EXPECT_EQ(0, file.status);
    EXPECT_NE(std::string::npos, ReadFile(dir / "err").find("Encoding 100%  1.0 MiB of 1.0 MiB"))
        << ::testing::PrintToString(ReadFile(dir / "err"));
}

// An encode stopped by a signal leaves the user's file of its output's name as it was; what it
// wrote is kept beside it, without the end line that would make it look whole.
TEST(Cli, AnInterruptedEncodeReplacesNothingAndEndsNoText) {
    TempDir dir;
    WriteFile(dir / "x.uue", "the user's older text\n");
    // The signal is sent once the run has started (its first log line is out), and the input
    // never ends; the text's size is bounded, so that a run the signal failed to stop ends too.
    const auto got = Shell(dir,
                           "ulimit -f 4000000; yes | $CLI encode --name y -o x.uue >log 2>&1 & "
                           "pid=$!; while ! grep -q Encoding log 2>/dev/null; do sleep 0.1; done; "
                           "kill -INT $pid; wait $pid; echo $?");
    EXPECT_EQ("130\n", got.out) << ReadFile(dir / "log");
    EXPECT_EQ("the user's older text\n", ReadFile(dir / "x.uue"));
    const std::string kept = ReadFile(dir / "x.uue.incomplete");
    EXPECT_EQ(0u, kept.find("begin ")) << kept.substr(0, 40);
    EXPECT_EQ(" y", kept.substr(kept.find('\n') - 2, 2));
    EXPECT_EQ(std::string::npos, kept.find("\nend\n"));
    EXPECT_NE(std::string::npos, ReadFile(dir / "log")
                                     .find("Warning : encoding was cancelled; x.uue.incomplete "
                                           "holds only part of -; the existing x.uue was left as "
                                           "it is."))
        << ReadFile(dir / "log");
    EXPECT_EQ((std::vector<std::string>{"log", "x.uue", "x.uue.incomplete"}), dir.List());
}

// Standard output that is one of the inputs (appended to, or opened for reading and writing)
// is refused as a named output over an input is: the run would read its own output back
// without end, or write over what it has yet to read.
TEST(Cli, StandardOutputThatIsAnInputIsRefused) {
    const std::string data = RandomBytes(5000, 22);
    const std::string text = testing::ReferenceText("f", data);
    struct Row {
        const char* what;
        std::string line;
        int status;
    };
    for (const Row& row : {
             Row{"encode appending to its input", "$CLI encode -o - f >>f 2>log", 1},
             Row{"encode over its input", "$CLI encode -o - f 1<>f 2>log", 1},
             Row{"encode of stdin over it", "$CLI encode -o - --name n - <f 1<>f 2>log", 1},
             Row{"decode appending to its input", "$CLI decode -o - t.uue >>t.uue 2>log", 1},
             Row{"join appending to a part", "$CLI decode-multipart -o - f t.uue >>t.uue 2>log", 1},
             Row{"appending to another file", "$CLI encode -o - f >>bundle 2>log", 0},
         }) {
        TempDir dir;
        WriteFile(dir / "f", data);
        WriteFile(dir / "t.uue", text);
        // Bounded in time and size, so that a run reading its own output back ends.
        const auto got =
            Shell(dir, "export CLI; ulimit -f 4096; timeout 20 sh -c " + ShellQuote(row.line));
        EXPECT_EQ(row.status, got.status) << row.what << ": " << ReadFile(dir / "log");
        EXPECT_EQ(data, ReadFile(dir / "f")) << row.what;
        EXPECT_EQ(text, ReadFile(dir / "t.uue")) << row.what;
        if (row.status == 0) {
            EXPECT_EQ(text, ReadFile(dir / "bundle")) << row.what;
        } else {
            EXPECT_NE(std::string::npos,
                      ReadFile(dir / "log")
                          .find("is also the output (standard output), which would be written"))
                << row.what << ": " << ReadFile(dir / "log");
        }
    }
}

// Started with standard output or error closed, the program opens nothing in their place: a
// FIFO named as the output gets the data alone, never the log lines or the progress line.
TEST(Cli, AClosedStandardDescriptorIsNeverTheOutput) {
    const std::string data = RandomBytes(3 << 20, 22);
    struct Row {
        const char* what;
        std::string line;  // writes into the FIFO p, read into got
        std::string expected;
    };
    for (const Row& row : {
             Row{"standard output closed", "$CLI decode -o p in.uue >&- 2>log", "abc"},
             Row{"standard error closed, progress drawn", "$CLI encode --progress -o p f >log 2>&-",
                 testing::ReferenceText("f", data)},
             Row{"both closed", "$CLI encode --progress -o p f >&- 2>&-",
                 testing::ReferenceText("f", data)},
         }) {
        TempDir dir;
        WriteFile(dir / "in.uue", kText);
        WriteFile(dir / "f", data);
        ASSERT_EQ(0, ::mkfifo((dir / "p").c_str(), 0600));
        const auto got = Shell(dir, "{ cat p >got & } && " + row.line + "; echo $?; wait");
        EXPECT_EQ("0\n", got.out) << row.what;
        EXPECT_TRUE(row.expected == ReadFile(dir / "got"))
            << row.what << ": " << ReadFile(dir / "got").substr(0, 200);
    }
}

// No command makes up an output path from a name of the system's (/dev/stdin, /dev/fd/0,
// /proc/self/fd/0), whatever file it stands for; a regular file in a folder under /dev is
// the user's and its outputs go beside it.
TEST(Cli, NoOutputPathIsMadeUpFromANameOfTheSystems) {
    // A name no file under /dev has, so that a path made up there is seen and removed.
    const std::string name = "tavrel-made-up-" + std::to_string(::getpid());
    const std::string text = testing::ReferenceText(name, "abc");
    struct Row {
        const char* command;
        const char* input;  // standard input is in.uue
    };
    for (const Row& row :
         {Row{"decode", "/dev/stdin"}, Row{"decode-multipart", "/dev/stdin"},
          Row{"decode-multipart --sort", "/dev/stdin"}, Row{"decode-multipart", "/dev/fd/0"},
          Row{"decode", "/proc/self/fd/0"}, Row{"decode-multipart", "/proc/self/fd/0"},
          Row{"encode", "/dev/stdin"}}) {
        TempDir dir;
        WriteFile(dir / "in.uue", text);
        const std::string line = std::string("$CLI ") + row.command + " " + row.input;
        const auto got = Shell(dir, line + " <in.uue >log 2>err");
        EXPECT_EQ(1, got.status) << line;
        EXPECT_EQ(std::string("tavrel-cli: ") + row.input +
                      ": has no folder of its own to write beside; name an output folder or an "
                      "output\n",
                  ReadFile(dir / "err"))
            << line;
        for (const std::string& made :
             std::vector<std::string>{"/dev/" + name, "/dev/fd/" + name, "/dev/stdin.uue"}) {
            EXPECT_FALSE(testing::Exists(made)) << line << ": " << made;
            ::unlink(made.c_str());
        }
        EXPECT_EQ((std::vector<std::string>{"err", "in.uue", "log"}), dir.List()) << line;
    }
}

TEST(Cli, ARegularFileUnderDevShmHasItsFolder) {
    char folder[] = "/dev/shm/tavrel-test-XXXXXX";
    if (::access("/dev/shm", W_OK) != 0 || !::mkdtemp(folder))
        GTEST_SKIP() << "/dev/shm can't be written here";
    const std::string shm = folder;
    WriteFile(shm + "/in.uue", kText);
    WriteFile(shm + "/f", "data");
    TempDir dir;
    const auto decoded = Shell(dir, "$CLI decode " + shm + "/in.uue 2>&1");
    const auto encoded =
        Shell(dir, "$CLI encode --part-size 1 " + shm + "/f 2>&1 && rm " + shm + "/f");
    const auto joined = Shell(dir, "$CLI decode-multipart " + shm + "/f01.uue 2>&1");
    const std::string from_text = ReadFile(shm + "/out.bin");
    const std::string from_part = ReadFile(shm + "/f");
    std::filesystem::remove_all(shm);
    EXPECT_EQ(0, decoded.status) << decoded.out;
    EXPECT_EQ("abc", from_text);
    EXPECT_EQ(0, encoded.status) << encoded.out;
    EXPECT_EQ(0, joined.status) << joined.out;
    EXPECT_EQ("data", from_part);
}

// Temporaries of runs in other PID namespaces and without /proc (containers, sandboxes): a live
// run's temporary is never removed by a run elsewhere, whatever the process numbers; one that
// a killed run left without /proc is removed by a later run that has /proc.
TEST(Cli, TemporariesAreJudgedAcrossPidNamespacesAndWithoutProc) {
    TempDir dir;
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized program reads its options and stops threads for its leak check through /proc.
    GTEST_SKIP() << "a sanitized tavrel-cli can't run without /proc";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "a sanitized tavrel-cli can't run without /proc";
#endif
#endif
    // Runs a command in a new PID namespace where /proc is not mounted.
    const std::string noproc =
        "noproc() { unshare --mount --pid --fork sh -c 'umount -l /proc || exit 97; exec "
        "\"$@\"' sh \"$@\"; }; ";
    if (::geteuid() != 0 || Shell(dir, noproc + "noproc true").status != 0)
        GTEST_SKIP() << "running without /proc needs root and unshare";
    WriteFile(dir / "b.uue", testing::ReferenceText("b.bin", "abc"));
    WriteFile(dir / "c.uue", testing::ReferenceText("c.bin", "abc"));
    const std::string wait_for_temporary =
        "i=0; while ! ls -a | grep -q '^\\.tavrel-' && [ $i -lt 100 ]; do sleep 0.05; "
        "i=$((i+1)); done; ";
    // The start of a text of 2,250,000 bytes, more than a run reads before it writes.
    const std::string text_start =
        "{ printf 'begin 644 %s\\n' \"$name\"; yes M$(printf '%060d' 0 | tr 0 A) | head -n 50000; "
        "} >&3; ";
    // A waits for the rest of its text in a namespace of its own, its output in a named
    // temporary; B decodes beside it in another one (where A's process number is free, or
    // another process's); then A's text ends.
    const auto live = Shell(
        dir, noproc +
                 "name=a.bin; mkfifo a.in && exec 3<>a.in; "
                 "( exec 3>&-; noproc sh -c 'sleep 0; \"$0\" decode -o a.bin - <a.in' "
                 "\"$CLI\" >a.log 2>&1 ) & apid=$!; " +
                 text_start + wait_for_temporary +
                 "noproc \"$CLI\" decode b.uue >b.log 2>&1; echo b $?; printf '`\\nend\\n' >&3; "
                 "exec 3>&-; wait $apid; echo a $?");
    EXPECT_EQ("b 0\na 0\n", live.out) << ReadFile(dir / "a.log") << ReadFile(dir / "b.log");
    EXPECT_EQ(2250000u, testing::Exists(dir / "a.bin") ? ReadFile(dir / "a.bin").size() : 0u);
    EXPECT_EQ("abc", ReadFile(dir / "b.bin"));
    // A run without /proc is killed while it writes; a run with /proc removes what it left.
    const auto killed =
        Shell(dir, noproc +
                       "name=k.bin; mkfifo k.in && exec 3<>k.in; "
                       "( exec 3>&-; noproc \"$CLI\" decode -o k.bin - <k.in >/dev/null 2>&1 ) & " +
                       text_start + wait_for_temporary +
                       "ls -a | grep -c '^\\.tavrel-'; pkill -KILL -f '^/.*tavrel-cli decode -o "
                       "k\\.bin'; wait; "
                       "\"$CLI\" decode c.uue >/dev/null; echo $?");
    EXPECT_EQ("1\n0\n", killed.out);
    for (const std::string& name : dir.List()) EXPECT_NE(0u, name.rfind(".tavrel-", 0)) << name;
    EXPECT_FALSE(testing::Exists(dir / "k.bin"));
}

TEST(Cli, TheTarRoundTripThroughPipes) {
    TempDir dir;
    ::mkdir((dir / "d").c_str(), 0755);
    WriteFile(dir / "d/a", RandomBytes(5000, 1));
    WriteFile(dir / "d/b", "hello");
    const auto got = Shell(dir,
                           "tar c d | $CLI encode --name d.tar -o - 2>/dev/null | "
                           "$CLI decode -o - 2>/dev/null | tar t | sort");
    EXPECT_EQ(0, got.status);
    EXPECT_EQ("d/\nd/a\nd/b\n", got.out);
}

TEST(Cli, OneOutputTakesTheFirstSectionOnly) {
    TempDir dir;
    WriteFile(dir / "two.uue",
              testing::ReferenceText("one", "first") + testing::ReferenceText("two", "second"));
    const auto got = Shell(dir, "$CLI decode -o - two.uue 2>log");
    // The first section is whole, but the text held more than the output took: a script must
    // see that something of the text was left, so the output counts as incomplete.
    EXPECT_EQ(4, got.status);
    EXPECT_EQ("first", got.out);
    EXPECT_EQ(
        "Decoding two.uue\nCreated file :standard output\n"
        "Warning : a further section, two, was not decoded; only the first goes to "
        "standard output.\n"
        "tavrel-cli: two.uue: holds further sections, which were not decoded; only the first "
        "goes to standard output\n",
        ReadFile(dir / "log"));
    EXPECT_EQ((std::vector<std::string>{"log", "two.uue"}), dir.List());
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(Cli, NamesAreShownWithTheirControlCharactersEscaped) {
    TempDir dir;
    const std::string name = "evil\033]0;owned\007name";
    WriteFile(dir / "in.uue", testing::ReferenceText(name, "abc"));
    const CliResult got = Cli(dir, "decode in.uue");
    EXPECT_EQ(0, got.status);
    EXPECT_EQ("Decoding in.uue\nCreated file :evil\\033]0;owned\\aname\n", got.out);
    EXPECT_EQ("abc", ReadFile(dir / name));  // created under its real bytes
    // Errors too.
    WriteFile(dir / "x\033[2J", "data");
    const CliResult missing = Cli(dir, "decode 'gone\033[2J'");
    EXPECT_EQ("tavrel-cli: gone\\033[2J: No such file or directory\n", missing.err);
    // The 8-bit control sequence introducer, a byte of no UTF-8 character.
    WriteFile(dir / "csi.uue", testing::ReferenceText("a\x9b"
                                                      "2Jb",
                                                      "abc"));
    const CliResult csi = Cli(dir, "decode csi.uue");
    EXPECT_EQ("Decoding csi.uue\nCreated file :a\\2332Jb\n", csi.out);
    EXPECT_EQ("abc", ReadFile(dir / "a\x9b"
                                    "2Jb"));
}

// Usage errors quote the arguments as typed (a name from a glob, an option mistyped): shown
// escaped too, whichever part of the parsing finds them.
TEST(Cli, UsageErrorsShowTheArgumentsEscaped) {
    TempDir dir;
    for (const char* args :
         {"decode '--\033]0;owned\007'", "encode --part-size '\2332J' f", "decode f '--\2332J'"}) {
        const CliResult got = Cli(dir, args);
        EXPECT_EQ(2, got.status) << args;
        EXPECT_EQ(0u, got.err.find("tavrel-cli: ")) << args << ": " << got.err;
        for (unsigned char c : got.err) {
            EXPECT_FALSE(c == 0x1B || c == 0x07 || c == 0x9B) << args << ": " << got.err;
        }
    }
    EXPECT_NE(std::string::npos,
              Cli(dir, "decode '--\033]0;owned\007'").err.find("\\033]0;owned\\a"));
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(Cli, SortPutsThePartsInNaturalOrder) {
    TempDir dir;
    const std::string data = RandomBytes(45 * 16 * 11, 31);
    WriteFile(dir / "photo.jpg", data);
    ASSERT_EQ(0, Cli(dir, "encode --part-size 1 photo.jpg").status);  // photo01 ... photo12
    // Named as a tool that writes no leading zeros would name them, given in shell order.
    for (int i = 1; i <= 12; ++i) {
        char from[32], to[32];
        std::snprintf(from, sizeof from, "photo%02d.uue", i);
        std::snprintf(to, sizeof to, "Photo%d.uue", i);
        ASSERT_EQ(0, ::rename((dir / from).c_str(), (dir / to).c_str()));
    }
    ::unlink((dir / "photo.jpg").c_str());
    const CliResult got = Cli(dir, "decode-multipart --sort Photo*.uue");
    EXPECT_EQ(0, got.status) << got.out << got.err;
    EXPECT_EQ(0u, got.out.find("Decoding Photo1.uue\nDecoding Photo2.uue\n")) << got.out;
    EXPECT_EQ(data, ReadFile(dir / "photo.jpg"));
}

// Parts saved under names that sort otherwise (message ids) join in the order their Subjects
// or yEnc headers state; a part left out is named.
TEST(Cli, SortPutsThePartsInTheOrderTheyState) {
    TempDir dir;
    const std::string data = RandomBytes(45 * 40, 32);  // three parts of 1 K
    WriteFile(dir / "file.bin", data);
    ASSERT_EQ(0, Cli(dir, "encode --part-size 1 file.bin").status);
    ASSERT_EQ(0, Cli(dir, "encode --yenc --part-size 1 file.bin").status);
    ::unlink((dir / "file.bin").c_str());
    const char* saved_as[] = {"c.eml", "a.eml", "b.eml"};  // part 1, 2, 3
    for (int i = 0; i < 3; ++i) {
        const std::string part = "file0" + std::to_string(i + 1);
        WriteFile(dir / saved_as[i], "From: someone\nSubject: file.bin (" + std::to_string(i + 1) +
                                         "/3)\n\n" + ReadFile(dir / (part + ".uue")));
        WriteFile(dir / (std::string("y") + saved_as[i]), ReadFile(dir / (part + ".yenc")));
        ::unlink((dir / (part + ".uue")).c_str());
        ::unlink((dir / (part + ".yenc")).c_str());
    }
    for (const char* args : {"a.eml b.eml c.eml", "yb.eml yc.eml ya.eml"}) {
        SCOPED_TRACE(args);
        const CliResult got = Cli(dir, std::string("decode-multipart --sort ") + args);
        EXPECT_EQ(0, got.status) << got.out << got.err;
        EXPECT_TRUE(data == ReadFile(dir / "file.bin")) << got.out;
        ::unlink((dir / "file.bin").c_str());
    }
    const CliResult got = Cli(dir, "decode-multipart --sort b.eml c.eml");
    EXPECT_EQ(0u, got.out.find("Warning : part 2 of 3 missing.\nDecoding c.eml\nDecoding b.eml\n"))
        << got.out;
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(Cli, EachCommandsHelpListsEveryOptionOnALineOfItsOwn) {
    TempDir dir;
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"decode", {"--output-dir", "-o,--output", "-q,--quiet", "--progress", "--no-progress"}},
        {"encode",
         {"--part-size", "--output-dir", "-o,--output", "--name", "--base64", "--yenc",
          "-q,--quiet", "--progress", "--no-progress"}},
        {"decode-multipart",
         {"--output-dir", "-o,--output", "--sort", "-q,--quiet", "--progress", "--no-progress"}},
    };
    for (const auto& [command, options] : commands) {
        const CliResult help = Cli(dir, command + " --help");
        EXPECT_EQ(0, help.status) << command;
        for (const std::string& option : options) {
            // The option starts a line and its description follows on the same line.
            const std::size_t at = help.out.find("\n  " + option + " ");
            ASSERT_NE(std::string::npos, at) << command << " " << option << "\n" << help.out;
            const std::size_t end = help.out.find('\n', at + 1);
            const std::string line = help.out.substr(at + 1, end - at - 1);
            // After the option (and what it takes), a gap, then its description.
            const std::size_t gap = line.find("  ", 2 + option.size());
            ASSERT_NE(std::string::npos, gap) << line;
            EXPECT_NE(std::string::npos, line.find_first_not_of(' ', gap)) << line;
        }
    }
}

}  // namespace
}  // namespace tavrel
