// The encode run: the text it writes, the part files, what it logs, and what it refuses.
#include "runs/encode_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "runs/decode_run.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::Exists;
using testing::RandomBytes;
using testing::ReadFile;
using testing::RecordingProgress;
using testing::TempDir;
using testing::VectorLog;
using testing::WriteFile;

// This struct holds what one EncodeFile call left behind: the logged lines, the error text
// (expected to be "" after a whole run, as below), whether the run was cancelled, and the progress
// calls it saw.
struct Encoded {
    std::vector<std::string> log;
    std::string error;
    bool cancelled = false;
    RecordingProgress progress;
};

// Encodes folder/name into the same folder.
Encoded EncodeFile(const TempDir& dir, const std::string& name, int part_kb = 0,
                   std::vector<int> cancel_at = {}, std::size_t chunk = 16384) {
    Encoded result;
    // The input is opened before the run. Its identity goes into the protect list, so the run
    // refuses any output that is the file being read, as NeverWritesOverItsSourceOrThroughALink
    // checks.
    platform::File input = tavrel::testing::OpenForReading(dir / name);
    VectorLog log;
    result.progress.cancel_at = std::move(cancel_at);
    std::vector<platform::FileIdentity> protect{*input.Identity()};
    // part_kb 0 asks for one text, and a positive value splits the text into parts. The output
    // name is derived from dir / name and written into dir. Tests that count cancel points by
    // block pass 1 for chunk, rather than the default 16384.
    EncodeRun run(input, input.Size(), part_kb, dir / name, log, result.progress, dir.path(),
                  protect, RunOptions{chunk});
    run.RunEncode();
    result.log = log.lines;
    result.error = testing::ErrorText(run.Result());
    result.cancelled = run.Result().cancelled;
    return result;
}

// The text is split at each '\n' and the terminators are dropped. For example, "a\nb\n" gives
// {"a", "b"}, and an empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The sizes probe the 3-byte groups and the 45-byte line, and 3 MiB + 17 runs far past one
// 16384-byte chunk. Each size seeds its own random data.
TEST(EncodeRun, SameBytesAsGnuUuencode) {
    if (!testing::HaveCommand("uuencode"))
        GTEST_SKIP() << "GNU uuencode (sharutils) is not installed";
    for (std::size_t size : {0, 1, 2, 3, 44, 45, 46, 2000, 3 * 1024 * 1024 + 17}) {
        TempDir dir;
        WriteFile(dir / "photo.jpg", RandomBytes(size, static_cast<std::uint32_t>(size)));
        // The mode is fixed because GNU uuencode writes the file's mode into its begin line, and
        // the run writes 644 (see the next test).
        ASSERT_EQ(0, ::chmod((dir / "photo.jpg").c_str(), 0644));
        const Encoded got = EncodeFile(dir, "photo.jpg");
        EXPECT_EQ(std::vector<std::string>{"Created file : photo.uue"}, got.log);
        const auto gnu = testing::RunCommand("cd " + testing::ShellQuote(dir.path()) +
                                             " && uuencode photo.jpg photo.jpg");
        ASSERT_EQ(0, gnu.status);
        EXPECT_EQ(gnu.out, ReadFile(dir / "photo.uue")) << size;
        EXPECT_EQ(100, got.progress.Percent());
    }
}

TEST(EncodeRun, TheFormatAsWritten) {
    TempDir dir;
    // 46 bytes give one full 45-byte body line and one 1-byte line. The length characters are 'M'
    // (32 + 45) and '!' (32 + 1). The full line is 1 + 60 = 61 characters, and the short one is 1
    // + 4 = 5.
    const std::string data = RandomBytes(46, 9);
    WriteFile(dir / "photo.jpg", data);
    EncodeFile(dir, "photo.jpg");
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "photo.uue"));
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("begin 644 photo.jpg", lines[0]);
    EXPECT_EQ(61u, lines[1].size());
    EXPECT_EQ('M', lines[1][0]);
    EXPECT_EQ(5u, lines[2].size());
    EXPECT_EQ('!', lines[2][0]);
    EXPECT_EQ("`", lines[3]);
    EXPECT_EQ("end", lines[4]);

    WriteFile(dir / "empty", "");
    EncodeFile(dir, "empty");
    // An empty input has no body line: only the begin line, the zero-length line "`" and "end".
    EXPECT_EQ("begin 644 empty\n`\nend\n", ReadFile(dir / "empty.uue"));
}

TEST(EncodeRun, OutputNames) {
    struct Row {
        const char* source;
        int part;
        std::int64_t last;
        const char* name;
    };
    // Parts are numbered with at least two digits, widening to the digit count of the last part:
    // 100 gives 3 digits, 1000 gives 4. The last extension is dropped, but a leading dot is kept,
    // and any folder is dropped. Part 0 means one text with no number.
    for (const Row& row :
         {Row{"/pics/photo.jpg", 0, 0, "photo.uue"}, Row{"photo.jpg", 1, 3, "photo01.uue"},
          Row{"photo.jpg", 9, 99, "photo09.uue"}, Row{"photo.jpg", 10, 10, "photo10.uue"},
          Row{"photo.jpg", 1, 100, "photo001.uue"}, Row{"photo.jpg", 12, 120, "photo012.uue"},
          Row{"photo.jpg", 100, 100, "photo100.uue"}, Row{"photo.jpg", 7, 1000, "photo0007.uue"},
          Row{"photo.jpg", 1, 1, "photo01.uue"},
          // A set that turns out longer than counted (its input grew) goes on numbering.
          Row{"photo.jpg", 100, 99, "photo100.uue"}, Row{"README", 0, 0, "README.uue"},
          Row{"README", 2, 2, "README02.uue"}, Row{"a.tar.gz", 0, 0, "a.tar.uue"},
          Row{".profile", 0, 0, ".profile.uue"}, Row{"..hidden", 0, 0, "..hidden.uue"},
          Row{".config.old", 0, 0, ".config.uue"}, Row{"my photo.jpg", 0, 0, "my photo.uue"},
          Row{"dir.d/file", 0, 0, "file.uue"}}) {
        EXPECT_EQ(row.name, EncodeOutputName(row.source, row.part, row.last)) << row.source;
    }
}

// 1 K parts hold 16 lines: the begin line and 15 body lines, then 16 body lines each. 99 parts
// hold at most 99 * 16 - 1 body lines of 45 bytes.
TEST(EncodeRun, PartNamesWidenAtTheHundredthPart) {
    struct Row {
        std::size_t bytes;
        std::vector<std::string> first_and_last;
    };
    // (99 × 16 − 1) × 45 = 71235 bytes fill 99 parts exactly. One more byte needs a hundredth
    // part, so every name widens to three digits, the first one too. 15 × 45 bytes fit in part 01
    // alone.
    for (const Row& row : {Row{(99 * 16 - 1) * 45, {"photo01.uue", "photo99.uue"}},
                           Row{(99 * 16 - 1) * 45 + 1, {"photo001.uue", "photo100.uue"}},
                           Row{15 * 45, {"photo01.uue", "photo01.uue"}}}) {
        TempDir dir;
        WriteFile(dir / "photo.jpg", RandomBytes(row.bytes, 17));
        const Encoded got = EncodeFile(dir, "photo.jpg", 1);
        ASSERT_FALSE(got.log.empty());
        EXPECT_EQ(static_cast<std::size_t>(EncodePartCount(row.bytes, 1)), got.log.size());
        EXPECT_EQ("Created file : " + row.first_and_last[0], got.log.front()) << row.bytes;
        EXPECT_EQ("Created file : " + row.first_and_last[1], got.log.back()) << row.bytes;
        // Named so, the parts sort in their order by plain byte comparison.
        std::vector<std::string> names = dir.List();
        // The source file is removed from the listing, which leaves only the parts to compare with
        // the log.
        names.erase(std::find(names.begin(), names.end(), "photo.jpg"));
        std::vector<std::string> logged;
        // The substring drops the 15 characters of "Created file : ".
        for (const std::string& line : got.log) logged.push_back(line.substr(15));
        EXPECT_EQ(logged, names);
    }
    // A part size of 0 means one text, so the count of parts is 0.
    EXPECT_EQ(0, EncodePartCount(1000, 0));
    EXPECT_EQ(1, EncodePartCount(0, 1));  // the begin and end lines alone
}

TEST(EncodeRun, PartSizesAreChecked) {
    EXPECT_TRUE(CheckPartSize(0).Accepted());
    EXPECT_TRUE(CheckPartSize(1).Accepted());
    EXPECT_TRUE(CheckPartSize(kMaxPartSizeKB).Accepted());
    EXPECT_FALSE(CheckPartSize(-1).Accepted());
    EXPECT_FALSE(CheckPartSize(kMaxPartSizeKB + 1).Accepted());
    // The refusal names the largest size, which is kMaxPartSizeKB (see the "2097151" row below).
    EXPECT_NE(std::string::npos, CheckPartSize(kMaxPartSizeKB + 1).refusal.find("2097151"));
}

// A size as typed in the window's field or after --part-size: decimal digits alone, saturating
// past the largest size; an empty field is 0.
TEST(EncodeRun, PartSizesAreReadAsTyped) {
    // The expected refusals are taken from CheckPartSize itself, so parsing must refuse in the
    // very same words.
    const std::string too_large = CheckPartSize(kMaxPartSizeKB + 1).refusal;
    const std::string negative = CheckPartSize(-1).refusal;
    const std::string not_a_number = "not a number of kilobytes (decimal digits only)";
    const struct {
        const char* typed;
        std::int64_t kilobytes;
        std::string refused;  // empty: taken
    } rows[] = {
        {"0", 0, ""},
        {"007", 7, ""},
        {"-0", 0, ""},
        {"2097151", kMaxPartSizeKB, ""},
        {"2097152", kMaxPartSizeKB + 1, too_large},
        {"99999999999999999999999999", kMaxPartSizeKB + 1, too_large},
        {"-1", -1, negative},
        {"-99999999999999999999999999", -kMaxPartSizeKB - 1, negative},
        {"", 0, not_a_number},
        {"-", 0, not_a_number},
        {"0x10", 0, not_a_number},
        {" 5", 0, not_a_number},
        {"+5", 0, not_a_number},
    };
    for (const auto& row : rows) {
        const PartSize size = ParsePartSize(row.typed);
        EXPECT_EQ(size.kilobytes, row.kilobytes) << '"' << row.typed << '"';
        EXPECT_EQ(size.refusal, row.refused) << '"' << row.typed << '"';
    }
}

struct PartRow {
    int kb;
    std::size_t bytes;
};

class PartTable : public ::testing::TestWithParam<PartRow> {};

TEST_P(PartTable, PartsHoldWholeLinesAndJoinToTheSingleText) {
    const auto [kb, bytes] = GetParam();
    TempDir dir;
    WriteFile(dir / "data.bin", RandomBytes(bytes, static_cast<std::uint32_t>(kb * 7 + bytes)));
    // A single text is encoded first into data.uue, so the parts can be checked against it once
    // joined.
    EncodeFile(dir, "data.bin");
    const std::string single = ReadFile(dir / "data.uue");
    const Encoded got = EncodeFile(dir, "data.bin", kb);

    // 62 is a full body line of 61 characters plus its newline. For kb = 1, 1024 / 62 = 16 lines
    // per part.
    const int per_part = kb * 1024 / 62;
    const std::int64_t count = EncodePartCount(bytes, kb);
    EXPECT_EQ(static_cast<std::size_t>(count), got.log.size());
    std::string joined;
    std::vector<std::string> expected_log;
    for (std::size_t i = 0; i < got.log.size(); ++i) {
        const std::string name = EncodeOutputName("data.bin", static_cast<int>(i + 1), count);
        expected_log.push_back("Created file : " + name);
        const std::string part = ReadFile(dir / name);
        joined += part;
        const std::size_t lines = SplitLines(part).size();
        // The size bound allows 200 bytes of slack, which room for the end lines after the full
        // lines.
        EXPECT_LE(part.size(), static_cast<std::size_t>(kb) * 1024 + 200);
        if (i + 1 < got.log.size()) {
            // Every part but the last holds exactly per_part lines, and in part 01 the begin line
            // is one of them.
            EXPECT_EQ(static_cast<std::size_t>(per_part), lines) << name;
        } else {
            EXPECT_GE(lines, 3u) << name;  // at least one body line, then the end lines
            // The last part may run two lines over per_part, because the "`" and "end" lines
            // follow a full body.
            EXPECT_LE(lines, static_cast<std::size_t>(per_part) + 2) << name;
        }
    }
    EXPECT_EQ(expected_log, got.log);
    // The parts are plain cuts of the single text: joined, they must be byte for byte the same.
    EXPECT_EQ(single, joined);
    // No part may exist beyond the counted set.
    EXPECT_FALSE(
        Exists(dir / EncodeOutputName("data.bin", static_cast<int>(got.log.size() + 1), count)));
}

// For kb: L lines per part; the first part holds the begin line and L - 1 body lines.
std::size_t EndsAtPartBoundary(int kb, int parts) {
    // This returns the input size that exactly fills `parts` parts. For example, kb 1 and 3 parts
    // give per = 16 and (15 + 32) × 45 = 2115 bytes.
    const std::size_t per = static_cast<std::size_t>(kb) * 1024 / 62;
    return (per - 1 + per * (parts - 1)) * 45;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PartTable,
                         ::testing::Values(PartRow{1, 100}, PartRow{1, EndsAtPartBoundary(1, 1)},
                                           PartRow{1, EndsAtPartBoundary(1, 3)},
                                           PartRow{1, EndsAtPartBoundary(1, 3) + 1},
                                           PartRow{1, EndsAtPartBoundary(1, 120) - 7},
                                           PartRow{2, 5000}, PartRow{2, EndsAtPartBoundary(2, 2)},
                                           PartRow{10, 100},
                                           PartRow{10, EndsAtPartBoundary(10, 100) + 3},
                                           PartRow{64, 70000},
                                           PartRow{64, EndsAtPartBoundary(64, 4)}));

TEST(EncodeRun, TwoThousandBytesInOneKilobyteParts) {
    TempDir dir;
    // 2000 bytes make 45 body lines: 44 full lines of 45 bytes and one of 20.
    WriteFile(dir / "photo.jpg", RandomBytes(2000, 1));
    const Encoded got = EncodeFile(dir, "photo.jpg", 1);
    EXPECT_EQ((std::vector<std::string>{"Created file : photo01.uue", "Created file : photo02.uue",
                                        "Created file : photo03.uue"}),
              got.log);
    const auto p1 = SplitLines(ReadFile(dir / "photo01.uue"));
    const auto p2 = SplitLines(ReadFile(dir / "photo02.uue"));
    const auto p3 = SplitLines(ReadFile(dir / "photo03.uue"));
    EXPECT_EQ(16u, p1.size());  // begin line and body lines 1 to 15
    EXPECT_EQ("begin 644 photo.jpg", p1.front());
    EXPECT_EQ(16u, p2.size());  // body lines 16 to 31
    EXPECT_EQ(16u, p3.size());  // body lines 32 to 45, then the end lines
    // Part 03 holds 14 body lines at indexes 0 to 13, then "`" at 14 and "end" at 15.
    EXPECT_EQ("`", p3[14]);
    EXPECT_EQ("end", p3[15]);
}

// A stopped encode's text never carries its end line: no decoder takes it as whole.
TEST(EncodeRun, ACancelledTextHasNoEndLineAndDecodesAsIncomplete) {
    TempDir dir;
    const std::string data = RandomBytes(2000, 2);
    WriteFile(dir / "photo.jpg", data);
    // Queries come before each block: cancel before the 11th block.
    const Encoded got = EncodeFile(dir, "photo.jpg", 0, {11}, 1);
    EXPECT_TRUE(got.cancelled);
    ASSERT_EQ(2u, got.log.size());
    EXPECT_EQ("Created file : photo.uue", got.log[0]);
    EXPECT_EQ("Warning : encoding was cancelled; photo.uue holds only part of photo.jpg.",
              got.log[1]);
    const auto lines = SplitLines(ReadFile(dir / "photo.uue"));
    // Cancelling before block 11 leaves ten 45-byte lines, which is the 450 bytes that the decode
    // below recovers.
    ASSERT_EQ(11u, lines.size());  // the begin line and ten body lines
    EXPECT_NE("end", lines.back());

    // Decoding the cancelled text gives the first ten blocks, and says they are incomplete.
    TempDir out;
    auto text_opened = platform::File::OpenRead(dir / "photo.uue");
    ASSERT_TRUE(text_opened);
    platform::File text = std::move(*text_opened);
    NoProgress none;
    VectorLog decode_log;
    // The decoder reads the cancelled text into another folder. Without an end line, it must flag
    // the result as incomplete.
    DecodeRun run(text, text.Size(), out.path(), decode_log, none);
    run.RunDecode();
    EXPECT_TRUE(run.Result().incomplete);
    EXPECT_EQ(data.substr(0, 450), ReadFile(out / "photo.jpg"));
}

TEST(EncodeRun, CancelInTheSecondOfThreeParts) {
    TempDir dir;
    WriteFile(dir / "photo.jpg", RandomBytes(2000, 3));
    // Part 01 takes blocks 1-15; cancel before block 20, inside part 02.
    const Encoded got = EncodeFile(dir, "photo.jpg", 1, {20}, 1);
    ASSERT_EQ(3u, got.log.size());
    EXPECT_EQ("Created file : photo01.uue", got.log[0]);
    EXPECT_EQ("Created file : photo02.uue", got.log[1]);
    EXPECT_EQ("Warning : encoding was cancelled; photo02.uue holds only part of photo.jpg.",
              got.log[2]);
    EXPECT_FALSE(Exists(dir / "photo03.uue"));
    const auto p2 = SplitLines(ReadFile(dir / "photo02.uue"));
    EXPECT_EQ(4u, p2.size());  // blocks 16 to 19, no end line
    EXPECT_NE("end", p2.back());
}

// Hands out a file's first bytes, then fails as a disk would.
class FailingSource final : public platform::ByteSource {
  public:
    explicit FailingSource(std::string data) : m_data(std::move(data)) {}
    // Read hands out whatever remains, up to size. Once the data is used up, it returns EIO
    // instead of a zero-length read, so the run meets a read error right after the first cut
    // bytes.
    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override {
        const std::size_t take = std::min(size, m_data.size() - m_pos);
        if (take == 0) return platform::FileError{"photo.jpg", EIO, ""};
        std::memcpy(buffer, m_data.data() + m_pos, take);
        m_pos += take;
        return take;
    }

  private:
    std::string m_data;
    std::size_t m_pos = 0;
};

// However an encode stops early (Cancel, an input that shrinks, a read error), it replaces
// none of the files it would have written over: one text or any part of a set. What it wrote
// is kept beside them, and the log says so. A whole set replaces them all.
TEST(EncodeRun, AStoppedEncodeReplacesNoExistingFile) {
    enum class Stop { kNone, kCancel, kShrink, kReadError };
    struct Row {
        const char* name;
        int part_kb;
        Stop stop;
    };
    const Row rows[] = {
        {"one text, cancelled", 0, Stop::kCancel},
        {"one text, shrunk", 0, Stop::kShrink},
        {"one text, read error", 0, Stop::kReadError},
        {"parts, cancelled", 1, Stop::kCancel},
        {"parts, shrunk", 1, Stop::kShrink},
        {"parts, read error", 1, Stop::kReadError},
        {"parts, whole", 1, Stop::kNone},
    };
    const std::string data = RandomBytes(2000, 7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        WriteFile(dir / "photo.jpg", data);
        // The user's older texts under every name the run would give.
        const std::vector<std::string> names =
            row.part_kb ? std::vector<std::string>{"photo01.uue", "photo02.uue", "photo03.uue"}
                        : std::vector<std::string>{"photo.uue"};
        // Each older file gets distinct contents, so the check after the run can tell that each
        // one is untouched.
        for (const std::string& name : names) WriteFile(dir / name, "older " + name);

        // Cut where the third part would begin: the first two parts are whole.
        const std::size_t cut = 31 * 45;
        auto file_opened = platform::File::OpenRead(dir / "photo.jpg");
        ASSERT_TRUE(file_opened);
        platform::File file = std::move(*file_opened);
        FailingSource failing(data.substr(0, cut));
        // A read error comes from FailingSource; every other row reads the real file. Each row
        // tells the run the full 2000 bytes, so a shrink or a read error falls short of that size.
        platform::ByteSource& input =
            row.stop == Stop::kReadError ? static_cast<platform::ByteSource&>(failing) : file;
        if (row.stop == Stop::kShrink) {
            // The file is truncated after it is opened, so the run finds the file shorter than the
            // size it was given.
            ASSERT_EQ(0, ::truncate((dir / "photo.jpg").c_str(), cut));
        }
        VectorLog log;
        RecordingProgress progress;
        // Cancelling before block 32 stops at the same 31 body lines as the other stops.
        if (row.stop == Stop::kCancel) progress.cancel_at = {32};
        EncodeRun run(input, data.size(), row.part_kb, dir / "photo.jpg", log, progress, dir.path(),
                      {*file.Identity()}, RunOptions{1});
        run.RunEncode();

        if (row.stop == Stop::kNone) {
            EXPECT_TRUE(run.Result().Complete());
            // Each replaced text is told on a line of its own.
            std::vector<std::string> expected;
            for (const std::string& name : names) {
                expected.push_back("Created file : " + name);
                expected.push_back("Warning : the file that was there as " + name +
                                   " was replaced.");
            }
            EXPECT_EQ(expected, log.lines);
            std::string text;
            for (const std::string& name : names) text += ReadFile(dir / name);
            EXPECT_EQ(testing::ReferenceText("photo.jpg", data), text);
            continue;
        }
        EXPECT_TRUE(run.Result().incomplete);
        // A stopped run must leave every older file with its own contents.
        for (const std::string& name : names) EXPECT_EQ("older " + name, ReadFile(dir / name));
        std::string text;
        for (const std::string& name : names) {
            if (row.part_kb && name == "photo03.uue") {
                // The cut fell where part 03 would begin: it holds no body line.
                continue;
            }
            // A stopped run keeps what it wrote under the name with ".incomplete" added.
            const std::string kept = name + ".incomplete";
            ASSERT_TRUE(Exists(dir / kept)) << kept;
            text += ReadFile(dir / kept);
            EXPECT_THAT(log.lines, ::testing::Contains("Created file : " + kept));
        }
        EXPECT_EQ(std::string::npos, text.find("\nend\n"));
        EXPECT_TRUE(testing::ReferenceText("photo.jpg", data).starts_with(text));
        // The kept text has 32 newlines: the begin line and the 31 body lines.
        EXPECT_EQ(32, std::count(text.begin(), text.end(), '\n'));  // begin and 31 body lines
        EXPECT_THAT(log.lines.back(), ::testing::HasSubstr("was left as it is."));
    }
}

// The parts that wait for the whole set hold no open file each: a set of more parts than the
// process may have files open replaces an existing set.
TEST(EncodeRun, ManyPartsReplaceAnExistingSetUnderALowFileLimit) {
    TempDir dir;
    // 80000 bytes make 1778 body lines, which is more than 100 parts of 1 K.
    const std::string data = RandomBytes(80000, 8);
    WriteFile(dir / "photo.jpg", data);
    const std::int64_t parts = EncodePartCount(data.size(), 1);
    ASSERT_GT(parts, 100);
    for (int i = 1; i <= parts; ++i)
        WriteFile(dir / EncodeOutputName("photo.jpg", i, parts), "older");

    rlimit old_limit{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &old_limit));
    rlimit low = old_limit;
    // Only the soft limit is lowered, to 64 open files, well below the number of parts. The hard
    // limit stays, so the old limit can be restored right after the run.
    low.rlim_cur = 64;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &low));
    const Encoded got = EncodeFile(dir, "photo.jpg", 1);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &old_limit));

    EXPECT_EQ("", got.error);
    ASSERT_EQ(2 * static_cast<std::size_t>(parts), got.log.size());
    std::string text;
    for (int i = 1; i <= parts; ++i) {
        const std::string name = EncodeOutputName("photo.jpg", i, parts);
        EXPECT_EQ("Created file : " + name, got.log[2 * i - 2]);
        EXPECT_EQ("Warning : the file that was there as " + name + " was replaced.",
                  got.log[2 * i - 1]);
        text += ReadFile(dir / name);
    }
    EXPECT_EQ(testing::ReferenceText("photo.jpg", data), text);
    // The folder holds the parts plus photo.jpg and nothing else.
    EXPECT_EQ(static_cast<std::size_t>(parts) + 1, dir.List().size());  // no temporary left
}

TEST(EncodeRun, NeverWritesOverItsSourceOrThroughALink) {
    TempDir dir;
    const std::string text = "begin 644 x\n`\nend\n";
    WriteFile(dir / "notes.uue", text);
    // The output name of notes.uue is notes.uue itself, the file being read. The run must refuse,
    // log nothing, and leave the file as it was.
    const Encoded self = EncodeFile(dir, "notes.uue");
    EXPECT_NE(std::string::npos, self.error.find("file being read")) << self.error;
    EXPECT_TRUE(self.log.empty());
    EXPECT_EQ(text, ReadFile(dir / "notes.uue"));

    WriteFile(dir / "target", "precious");
    WriteFile(dir / "photo.jpg", RandomBytes(100, 4));
    // photo.uue is a link to target. The run must refuse it, and target must keep its contents.
    ASSERT_EQ(0, ::symlink((dir / "target").c_str(), (dir / "photo.uue").c_str()));
    const Encoded link = EncodeFile(dir, "photo.jpg");
    EXPECT_EQ("File could not be opened " + (dir / "photo.uue") +
                  ": is a symbolic link; it was left as it is",
              link.error);
    EXPECT_EQ("precious", ReadFile(dir / "target"));
}

TEST(EncodeRun, AWriteFailureKeepsFinishedPartsAndLogsNoneForTheFailedOne) {
    TempDir dir;
    WriteFile(dir / "photo.jpg", RandomBytes(2000, 5));
    // Part 01 is 950 bytes; fail inside part 02.
    const Encoded got = [&dir] {
        const platform::hooks::ScopedWriteFailure disk_full(1200, ENOSPC);
        return EncodeFile(dir, "photo.jpg", 1, {}, 1);
    }();
    EXPECT_EQ(std::vector<std::string>{"Created file : photo01.uue"}, got.log);
    EXPECT_EQ("File could not be written " + (dir / "photo02.uue") + ": No space left on device",
              got.error);
    // Neither a partial part 02 nor a temporary file is left behind.
    EXPECT_EQ((std::vector<std::string>{"photo.jpg", "photo01.uue"}), dir.List());
}

TEST(EncodeRun, ProgressRangeAndSteps) {
    TempDir dir;
    WriteFile(dir / "f", RandomBytes(1000, 6));
    // With chunk 1, progress steps once per block. The upper bound checked below is 1000 / 44 =
    // 22.
    const Encoded per_block = EncodeFile(dir, "f", 0, {}, 1);
    EXPECT_EQ(1, per_block.progress.lower_);
    EXPECT_EQ(1000 / 44, per_block.progress.upper_);
    // 23 calls: 22 blocks of 45 bytes make 990 bytes, and 10 bytes remain for one more.
    EXPECT_EQ(23, per_block.progress.step_calls_);  // 22 full blocks and one of 10 bytes
    EXPECT_EQ(100, per_block.progress.Percent());
}

}  // namespace
}  // namespace tavrel
