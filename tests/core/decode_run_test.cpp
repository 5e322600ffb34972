// The decode run: what it creates from a text, what it logs, and what it refuses to touch.
#include "runs/decode_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "codec/uu_format.h"
#include "platform/test_hooks.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::Exists;
using testing::MemorySource;
using testing::RandomBytes;
using testing::ReadFile;
using testing::RecordingProgress;
using testing::TempDir;
using testing::WriteFile;

// The encoded lines of `bytes` alone, without begin or end lines, for rows that write their own.
std::string Body(const std::string& bytes) {
    return testing::ReferenceBody(bytes);
}
// A whole uuencoded text of `bytes` named `name`, its lines ended by `eol`.
std::string Uu(const std::string& name, const std::string& bytes, const std::string& eol = "\n") {
    return testing::ReferenceText(name, bytes, eol);
}

struct Outcome {
    int status = 0;
    std::string message, warning, error;
    // Copied before the temporary folder is removed when Decode returns.
    std::map<std::string, std::string> files;  // what the output folder holds afterwards
    RecordingProgress progress;
};

// Decodes `text` from memory into a fresh folder, fed in reads of `chunk` bytes with the given
// block size; `cancel_at` lists the progress queries that ask to cancel, and the list of protected
// files is empty.
Outcome Decode(const std::string& text, std::size_t chunk = 16384, std::vector<int> cancel_at = {},
               std::size_t block = 1 << 20) {
    TempDir dir;
    MemorySource source(text);
    Outcome result;
    result.progress.cancel_at = std::move(cancel_at);
    testing::VectorLog log;
    DecodeRun run(source, text.size(), dir.path(), log, result.progress, {},
                  RunOptions{chunk, block});
    run.RunDecode();
    result.status = run.m_status;
    result.message = run.m_message;
    // Only the warning line the log yields, or "" when none was logged.
    result.warning = testing::WarningLine(log.lines);
    result.error = testing::ErrorText(run.Result());
    for (const std::string& name : dir.List()) result.files[name] = ReadFile(dir / name);
    return result;
}

// The message expected, with status 0, when no section is found.
const char* const kNotUu = "File is not in uuencode format.  File not decoded.";
const std::string k46 = RandomBytes(46, 46);
const std::string kKb = RandomBytes(3000, 3);

struct DecodeRow {
    const char* what;
    std::string text;
    int status;
    std::string message;
    std::map<std::string, std::string> files;
    // True when the row expects a warning line in the log.
    bool incomplete = false;
};

class DecodeTable : public ::testing::TestWithParam<DecodeRow> {};

// Each row runs with three chunk sizes and two block sizes, six runs in all, and must give the
// same status, message, files and warning whichever way the text is fed.
TEST_P(DecodeTable, PerLineAndChunked) {
    const DecodeRow& row = GetParam();
    for (std::size_t chunk : {1, 3, 16384}) {
        for (std::size_t block : {7, 1 << 20}) {
            const Outcome got = Decode(row.text, chunk, {}, block);
            EXPECT_EQ(row.status, got.status) << row.what << " chunk " << chunk;
            EXPECT_EQ(row.message, got.message) << row.what;
            EXPECT_EQ(row.files, got.files) << row.what;
            EXPECT_EQ(row.incomplete, !got.warning.empty()) << row.what << ": " << got.warning;
            EXPECT_EQ("", got.error) << row.what;
        }
    }
}

// The first `n` characters of `s`, or all of it if shorter.
std::string Cut(const std::string& s, std::size_t n) {
    return s.substr(0, n);
}

// Status is 0 with kNotUu where no section opens; rows whose text stops inside a section expect 1,
// the others 2, and the message names the last file created. Rows marked incomplete expect a
// warning: a section cut off by the next begin line, a damaged line, a base64 tail with a lone
// character left. The NUL row builds its string with an explicit length of 25 so that the NUL and
// the "junk" after it stay in the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeTable,
    ::testing::Values(
        DecodeRow{"empty", "", 0, kNotUu, {}},
        DecodeRow{"no begin line", "hello\nworld\n", 0, kNotUu, {}},
        DecodeRow{"46 bytes", Uu("a.bin", k46), 2, "Created file :a.bin", {{"a.bin", k46}}},
        DecodeRow{"CR LF", Uu("a.bin", kKb, "\r\n"), 2, "Created file :a.bin", {{"a.bin", kKb}}},
        DecodeRow{"bare CR", Uu("a.bin", kKb, "\r"), 2, "Created file :a.bin", {{"a.bin", kKb}}},
        DecodeRow{"mail around it",
                  "From: x\nSubject: begin\n\n" + Uu("m", kKb) + "end\n-- \nsig\n",
                  2,
                  "Created file :m",
                  {{"m", kKb}}},
        DecodeRow{"name with blanks",
                  Uu("my file.txt", k46),
                  2,
                  "Created file :my file.txt",
                  {{"my file.txt", k46}}},
        DecodeRow{"mode 600",
                  "begin 600 x\n" + Body(k46) + "`\nend\n",
                  2,
                  "Created file :x",
                  {{"x", k46}}},
        DecodeRow{"folders dropped",
                  "begin 644 /tmp/../etc/x.bin\n" + Body(k46) + "`\n",
                  2,
                  "Created file :x.bin",
                  {{"x.bin", k46}}},
        DecodeRow{"backslash folders",
                  "begin 644 C:\\a\\b.bin\n" + Body(k46) + "`\n",
                  2,
                  "Created file :b.bin",
                  {{"b.bin", k46}}},
        DecodeRow{"two sections",
                  Uu("one", k46) + "text between\n" + Uu("two", kKb),
                  2,
                  "Created file :two",
                  {{"one", k46}, {"two", kKb}}},
        DecodeRow{
            "no end marker", "begin 644 t\n" + Body(kKb), 1, "Created file :t", {{"t", kKb}}, true},
        DecodeRow{"cut mid-line",
                  Cut(Uu("t", kKb), 190),
                  1,
                  "Created file :t",
                  {{"t", Cut(kKb, 90)}},
                  true},  // the third line is cut too short to pass
        DecodeRow{"long begin line",
                  "begin 644 " + std::string(150, 'L') + "\n" + Body(k46) + "`\n",
                  2,
                  "Created file :" + std::string(150, 'L'),
                  {{std::string(150, 'L'), k46}}},
        DecodeRow{"prose line starting with begin",
                  "beginning today I attach the photo below\n" + Uu("photo.jpg", k46),
                  2,
                  "Created file :photo.jpg",
                  {{"photo.jpg", k46}}},
        DecodeRow{"mode with a letter opens nothing",
                  "begin 64a x\n" + Body(k46) + "`\nend\n",
                  0,
                  kNotUu,
                  {}},
        DecodeRow{"blanks past the first piece",
                  "begin" + std::string(100, ' ') + "644\t" + std::string(100, ' ') + "w\n" +
                      Body(k46) + "`\n",
                  2,
                  "Created file :w",
                  {{"w", k46}}},
        DecodeRow{"begin with two tokens skipped",
                  "begin 644\n" + Uu("late", k46),
                  2,
                  "Created file :late",
                  {{"late", k46}}},
        // "XYZ" is made of the format's characters and shorter than its count asks: in a text
        // that writes 0 as a grave accent it is a damaged line (it was skipped silently before).
        DecodeRow{
            "blank and damaged lines inside",
            "begin 644 d\n" + Body(Cut(kKb, 90)) + "\n\nXYZ\n" + Body(kKb.substr(90, 45)) + "`\n",
            2,
            "Created file :d",
            {{"d", Cut(kKb, 135)}},
            true},
        DecodeRow{"space line writes nothing",
                  "begin 644 s\n" + Body(Cut(kKb, 45)) + " \n" + Body(Cut(k46, 45)) + "`\n",
                  2,
                  "Created file :s",
                  {{"s", Cut(kKb, 45) + Cut(k46, 45)}}},
        DecodeRow{"grave accent with more is skipped",
                  "begin 644 g\n``\n" + Body(k46) + "`\n",
                  2,
                  "Created file :g",
                  {{"g", k46}}},
        DecodeRow{"line over 80 goes in pieces",
                  "begin 644 p\n" + std::string(80, 'z') + Body(Cut(k46, 45)) + "`\n",
                  2,
                  "Created file :p",
                  {{"p", Cut(k46, 45)}}},
        DecodeRow{
            "one character short", "begin 644 c\n#86)C\n`\n", 2, "Created file :c", {{"c", "abc"}}},
        DecodeRow{"two extra characters ignored",
                  "begin 644 c\n#86)CXY\n`\n",
                  2,
                  "Created file :c",
                  {{"c", "abc"}}},
        DecodeRow{"three extra characters skip the line",
                  "begin 644 c\n#86)CXYZ\n`\n",
                  2,
                  "Created file :c",
                  {{"c", ""}}},
        DecodeRow{"NUL ends a line",
                  std::string("begin 644 z\n#86)C\0junk\n`\n", 25),
                  2,
                  "Created file :z",
                  {{"z", "abc"}}},
        DecodeRow{"empty file", Uu("e", ""), 2, "Created file :e", {{"e", ""}}},
        DecodeRow{"colons and backslashes are a name's own",
                  Uu("meeting 10:30.txt", k46) + Uu("back\\slash", kKb),
                  2,
                  "Created file :back\\slash",
                  {{"meeting 10:30.txt", k46}, {"back\\slash", kKb}}},
        DecodeRow{"a Windows path keeps its last component",
                  "begin 644 \\dir/sub\\x.dat\n" + Body(k46) + "`\n" + "begin 644 d:y.dat\n" +
                      Body(kKb) + "`\n",
                  2,
                  "Created file :y.dat",
                  {{"x.dat", k46}, {"y.dat", kKb}}},
        DecodeRow{"a cut section ends at the next begin line",
                  "begin 644 first\n" + Body(kKb) + Uu("second", k46),
                  2,
                  "Created file :second",
                  {{"first", kKb}, {"second", k46}},
                  true},
        DecodeRow{"a prose begin line before the attachment",
                  "begin 2 weeks from now, see the photo below.\n\n" + Uu("photo.jpg", k46),
                  2,
                  "Created file :photo.jpg",
                  {{"weeks from now, see the photo below.", ""}, {"photo.jpg", k46}},
                  true},
        DecodeRow{"a begin line ends a base64 section too",
                  "begin-base64 644 b64\nQUJD\n" + Uu("next", k46),
                  2,
                  "Created file :next",
                  {{"b64", "ABC"}, {"next", k46}},
                  true},
        DecodeRow{"base64 without its padding",
                  "begin-base64 644 h\naGVsbG8\n====\n",
                  2,
                  "Created file :h",
                  {{"h", "hello"}}},
        DecodeRow{"base64 with a lone character over",
                  "begin-base64 644 h\naGVsbG8xZ\n====\n",
                  2,
                  "Created file :h",
                  {{"h", "hello1"}},
                  true}));

// The text as an encoder that writes 0 as a blank wrote it, after a mailer stripped the
// trailing blanks of its lines.
std::string BlankText(const std::string& name, const std::string& bytes) {
    // Turns every grave accent in the body into a blank, then strips each line's trailing blanks;
    // the final grave accent and end line are added unstripped.
    std::string body = Body(bytes);
    std::replace(body.begin(), body.end(), '`', ' ');
    std::string stripped;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t end = body.find('\n', at);
        std::string line = body.substr(at, end - at);
        // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        stripped += line + "\n";
        at = end + 1;
    }
    return "begin 644 " + name + "\n" + stripped + "`\nend\n";
}

// Blocks of 45 bytes that start with 3 zeros (4 blanks inside the line) and end in 6 (8
// trailing blanks).
std::string ZerosAtLineEnds(std::size_t blocks) {
    // Each block is 45 bytes, one full line's worth: 3 zeros, 36 random bytes from a seed of their
    // own, then 6 zeros.
    std::string bytes;
    for (std::size_t i = 0; i < blocks; ++i) {
        bytes += std::string(3, '\0') + RandomBytes(36, static_cast<std::uint32_t>(i + 7)) +
                 std::string(6, '\0');
    }
    return bytes;
}

// A short line of the format's characters lost its trailing blanks where the text writes 0 as
// a blank (restored: the bytes come back exactly), and is damaged where it writes 0 as a grave
// accent (the output is incomplete, the warning names the line); other lines are skipped.
TEST(DecodeRun, AShortLineIsRestoredOrToldAsDamaged) {
    const std::string zeros = ZerosAtLineEnds(24);  // 1,080 bytes
    const std::string blank_text = BlankText("b", zeros);
    // At least one full line, whose count character is 'M'.
    ASSERT_NE(std::string::npos, blank_text.find("\nM"));
    ASSERT_EQ(std::string::npos, blank_text.find(" \n"));  // every trailing blank is gone
    for (std::size_t chunk : {1, 16384}) {
        const Outcome restored = Decode(blank_text, chunk);
        EXPECT_EQ(2, restored.status);
        EXPECT_EQ((std::map<std::string, std::string>{{"b", zeros}}), restored.files);
        EXPECT_EQ("", restored.warning);
    }

    // The same lines with zero written as a grave accent, the 11th cut short (line 12 of the
    // text): its bytes are missing and the output is incomplete.
    std::string grave_text = Uu("g", zeros);
    std::size_t at = 0;
    for (int line = 0; line < 11; ++line) at = grave_text.find('\n', at) + 1;
    // A full line is 'M', 60 characters and a newline, 62 in all; removing 41 characters from
    // offset 20 leaves its first 20 characters and the newline.
    grave_text.erase(at + 20, 62 - 21);
    for (std::size_t chunk : {1, 16384}) {
        const Outcome damaged = Decode(grave_text, chunk);
        EXPECT_EQ(2, damaged.status);
        // Exactly the 45 bytes of the damaged line are missing, from 450 to 494.
        EXPECT_EQ(
            (std::map<std::string, std::string>{{"g", zeros.substr(0, 450) + zeros.substr(495)}}),
            damaged.files);
        EXPECT_EQ(
            "Warning : line 12 is shorter than its count character says, so it is damaged; "
            "g is incomplete.",
            damaged.warning);
    }

    // Lines of other characters are skipped without a word, in both kinds of text.
    const std::string between = "Subject: part 2 of 3\nxyz\n\n----- cut here\n";
    // A plain text, and one with a Subject line, a nonsense line, a blank line and a cut marker
    // between two body lines; neither may warn.
    for (const std::string& text :
         {Uu("o", k46) + "",
          "begin 644 o\n" + Body(Cut(kKb, 45)) + between + Body(kKb.substr(45, 45)) + "`\nend\n"}) {
        const Outcome other = Decode(text);
        EXPECT_EQ("", other.warning);
        EXPECT_EQ(2, other.status);
    }
}

// The count character asks for 3 bytes, which take four characters, and only three follow.
TEST(DecodeRun, OneCharacterShortTakesACodeZero) {
    // "#86)" then the terminating zero as the fourth character of the group.
    const Outcome got = Decode("begin 644 c\n#86)\n`\n");
    ASSERT_EQ(1u, got.files.count("c"));
    const std::string bytes = got.files.at("c");
    ASSERT_EQ(3u, bytes.size());
    unsigned char want[3];
    // The expected bytes come from the codec's DecodeGroup over the three characters with a NUL as
    // the fourth.
    DecodeGroup(std::string("86)\0", 4).data(), want);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(want), 3), bytes);
}

// With chunk 1 the run reads line by line, and the range runs from 1 to the text's size divided by
// 60.
TEST(DecodeRun, ProgressStepsPerLineAndEndsAtHundred) {
    const std::string text = Uu("p", kKb);  // 1 begin line, 67 body lines, 2 end lines: 70 lines
    const Outcome per_line = Decode(text, 1);
    EXPECT_EQ(1, per_line.progress.lower_);
    EXPECT_EQ(static_cast<std::int64_t>(text.size() / 60), per_line.progress.upper_);
    EXPECT_EQ(70, per_line.progress.queries_);  // one query before each line
    EXPECT_EQ(70, per_line.progress.step_calls_);
    EXPECT_EQ(100, per_line.progress.Percent());
    const Outcome chunked = Decode(text, 16384);
    // The whole text fits in one chunk, so the progress is queried once.
    EXPECT_EQ(1, chunked.progress.queries_);
    EXPECT_EQ(100, chunked.progress.Percent());
}

TEST(DecodeRun, CancelKeepsWhatWasDecodedAndWarns) {
    const std::string text = Uu("k", kKb);
    // Query 1 is for the begin line, query 2 + i for body line i.
    const Outcome before_begin = Decode(text, 1, {1});
    EXPECT_EQ(0, before_begin.status);
    // Cancelled, not "not in uuencode format": nothing tells what the rest of the text holds.
    EXPECT_EQ("Warning : decoding was cancelled before the first section; nothing was decoded.",
              before_begin.message);
    EXPECT_TRUE(before_begin.files.empty());

    const Outcome after_three = Decode(text, 1, {5});
    EXPECT_EQ(1, after_three.status);
    EXPECT_EQ("Created file :k", after_three.message);
    EXPECT_EQ((std::map<std::string, std::string>{{"k", Cut(kKb, 135)}}), after_three.files);
    EXPECT_EQ(0u, after_three.warning.find("Warning : ")) << after_three.warning;
    EXPECT_NE(std::string::npos, after_three.warning.find("k is incomplete"));
    EXPECT_LT(after_three.progress.Percent(), 100);

    // The 70 lines of the text take queries 1 to 70, so query 71 comes before "trailing", after
    // the section has ended, and nothing is lost.
    const Outcome after_end = Decode(text + "trailing\n", 1, {71});
    EXPECT_EQ(2, after_end.status);
    EXPECT_EQ("", after_end.warning);
}

// A run over files in a folder, as the commands and the CLI do it.
struct FolderRun {
    // The run's status, its message, the warning line from the log, and the error text of its
    // result.
    int status;
    std::string message, warning, error;
};
// The input's identity goes into the protected list, so the run refuses to write any output that
// is this same file, whatever the name.
FolderRun DecodeFile(const std::string& input, const std::string& folder) {
    platform::File file = tavrel::testing::OpenForReading(input);
    RecordingProgress progress;
    std::vector<platform::FileIdentity> protect;
    if (auto id = file.Identity()) protect.push_back(*id);
    testing::VectorLog log;
    // Reads from the open file itself and uses the run's default options.
    DecodeRun run(file, file.Size(), folder, log, progress, protect);
    run.RunDecode();
    return {run.m_status, run.m_message, testing::WarningLine(log.lines),
            testing::ErrorText(run.Result())};
}

TEST(DecodeRun, ReplacesAnExistingRegularFile) {
    TempDir dir;
    WriteFile(dir / "in.uue", Uu("out.bin", k46));
    // Longer than the new contents, so a leftover tail would show in the comparison below.
    WriteFile(dir / "out.bin",
              "old contents that are longer than the new ones, much longer indeed");
    EXPECT_EQ(2, DecodeFile(dir / "in.uue", dir.path()).status);
    EXPECT_EQ(k46, ReadFile(dir / "out.bin"));
}

// An output named by a link, a dangling link, a folder, a fifo, or the input itself must be
// refused with its reason, and none of them changed.
TEST(DecodeRun, NeverWritesThroughALinkOrOverItsInput) {
    TempDir dir;
    WriteFile(dir / "target", "precious");
    ASSERT_EQ(0, ::symlink((dir / "target").c_str(), (dir / "link").c_str()));
    ASSERT_EQ(0, ::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()));
    ASSERT_EQ(0, ::mkdir((dir / "folder").c_str(), 0755));
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0644));
    const std::string self = Uu("self.uue", k46);
    WriteFile(dir / "self.uue", self);

    struct Case {
        std::string name, reason;
    };
    for (const Case& c : {Case{"link", "symbolic link"}, Case{"dangling", "symbolic link"},
                          Case{"folder", "folder"}, Case{"fifo", "not a regular file"},
                          Case{"self.uue", "file being read"}}) {
        // Each input is "<name>.in" decoding to <name>; self.uue is the one input whose section
        // names itself.
        const std::string input = c.name == "self.uue" ? dir / "self.uue" : dir / (c.name + ".in");
        if (c.name != "self.uue") WriteFile(input, Uu(c.name, k46));
        const FolderRun run = DecodeFile(input, dir.path());
        // The error starts with the refused path, and the expected text appears in it.
        EXPECT_EQ(0u, run.error.find("File could not be opened " + (dir / c.name))) << run.error;
        EXPECT_NE(std::string::npos, run.error.find(c.reason)) << run.error;
        EXPECT_EQ("", run.message) << c.name;  // no "Created file :" for it
    }
    EXPECT_EQ("precious", ReadFile(dir / "target"));
    // The dangling link's target is not created through it.
    EXPECT_FALSE(Exists(dir / "nowhere"));
    EXPECT_EQ(self, ReadFile(dir / "self.uue"));
    struct stat st {};
    ASSERT_EQ(0, ::lstat((dir / "link").c_str(), &st));
    // lstat looks at the link itself, which must still be a link.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(DecodeRun, AHardLinkToTheInputIsTheInput) {
    TempDir dir;
    const std::string text = Uu("alias", k46);
    WriteFile(dir / "in.uue", text);
    // "alias" is a second name for in.uue, so a section named alias would write over the input.
    ASSERT_EQ(0, ::link((dir / "in.uue").c_str(), (dir / "alias").c_str()));
    const FolderRun run = DecodeFile(dir / "in.uue", dir.path());
    EXPECT_NE(std::string::npos, run.error.find("file being read")) << run.error;
    EXPECT_EQ(text, ReadFile(dir / "in.uue"));
}

TEST(DecodeRun, AFailedWriteLeavesNothingAndSaysWhy) {
    TempDir dir;
    WriteFile(dir / "in.uue", Uu("big.bin", kKb));
    WriteFile(dir / "big.bin", "the user's old file");
    // The lambda's scope ends the write-failure hook before the checks below.
    const FolderRun run = [&dir] {
        const platform::hooks::ScopedWriteFailure disk_full(1000, ENOSPC);
        return DecodeFile(dir / "in.uue", dir.path());
    }();
    EXPECT_EQ("File could not be written " + (dir / "big.bin") + ": No space left on device",
              run.error);
    EXPECT_EQ("", run.message);
    // The old file is as it was, and no half-written file is left beside it.
    EXPECT_EQ("the user's old file", ReadFile(dir / "big.bin"));
    // Only the two files written before the run; no temporary file is left behind.
    EXPECT_EQ((std::vector<std::string>{"big.bin", "in.uue"}), dir.List());
}

TEST(DecodeRun, AnOutputFolderThatIsMissingIsReported) {
    TempDir dir;
    WriteFile(dir / "in.uue", Uu("x", k46));
    // The output folder is never created, and the error names the full path of the file it tried.
    const FolderRun run = DecodeFile(dir / "in.uue", dir / "missing");
    EXPECT_EQ("File could not be opened " + (dir / "missing/x") + ": No such file or directory",
              run.error);
}

// A section whose output can't be made is refused on its own, saying why, and the text goes
// on with its next section; the refused section's lines are never taken for another's.
TEST(DecodeRun, ARefusedSectionIsToldAndTheTextGoesOn) {
    TempDir dir;
    ASSERT_EQ(0, ::mkdir((dir / "folder").c_str(), 0755));
    // Seven names that make no output: five name no file, "folder" is a folder, and "in.uue" is
    // the input.
    const std::vector<std::string> refused = {"dir/", ".", "..", "C:\\", "a/.", "folder", "in.uue"};
    std::string text = Uu("first", k46);
    // Each refused section ends with its grave-accent line and has no end line.
    for (const std::string& name : refused) text += "begin 644 " + name + "\n" + Body(kKb) + "`\n";
    // In a base64 section the grave-accent line is just another line, and "====" ends it.
    text += "begin-base64 644 b/\nQUJD\n`\n====\n";          // the classic end line is a line of it
    // This refused section has no end of its own and is cut off by the begin line of "last".
    text += "begin 644 ..\n" + Body(kKb) + Uu("last", kKb);  // cut by the next begin line
    WriteFile(dir / "in.uue", text);
    const FolderRun run = DecodeFile(dir / "in.uue", dir.path());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("Created file :last", run.message);
    EXPECT_EQ("", run.warning);
    std::vector<std::string> lines;
    // Splits the error text at newlines; `<=` and the min with its size make the last line count
    // even without a trailing newline.
    for (std::size_t at = 0; at <= run.error.size();) {
        const std::size_t end = std::min(run.error.find('\n', at), run.error.size());
        lines.push_back(run.error.substr(at, end - at));
        at = end + 1;
    }
    // One line per refused name, plus the base64 section and the final ".." section.
    ASSERT_EQ(refused.size() + 2, lines.size()) << run.error;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(0u, lines[i].find("File could not be opened ")) << lines[i];
        if (i != 5 && i != 6) {
            EXPECT_NE(std::string::npos, lines[i].find("names no file")) << lines[i];
        }
    }
    EXPECT_NE(std::string::npos, lines[5].find((dir / "folder") + ": is a folder"));
    EXPECT_NE(std::string::npos, lines[6].find("file being read"));
    EXPECT_EQ(k46, ReadFile(dir / "first"));
    EXPECT_EQ(kKb, ReadFile(dir / "last"));
    // Nothing else was created, and the folder "folder" is still there.
    EXPECT_EQ((std::vector<std::string>{"first", "folder", "in.uue", "last"}), dir.List());
    EXPECT_EQ(text, ReadFile(dir / "in.uue"));
}

// The first section is written before the second, named after the input, is refused, and it is
// kept.
TEST(DecodeRun, AnEarlierSectionStaysWhenALaterOneFails) {
    TempDir dir;
    WriteFile(dir / "in.uue", Uu("first", k46) + Uu("in.uue", kKb));
    const FolderRun run = DecodeFile(dir / "in.uue", dir.path());
    EXPECT_EQ("Created file :first", run.message);
    EXPECT_NE(std::string::npos, run.error.find("file being read"));
    EXPECT_EQ(k46, ReadFile(dir / "first"));
}

}  // namespace
}  // namespace tavrel
