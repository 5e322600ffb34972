// Decode Multipart as the window and the command line run it (FileJobs::DecodeParts): the parts
// read as one text, a part given twice refused, the join's warnings, and the bytes, which are
// always those of the parts' concatenation decoded as one text.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codec/uu_format.h"
#include "runs/decode_run.h"
#include "runs/file_jobs.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::MemorySource;
using testing::RandomBytes;
using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::VectorLog;
using testing::WriteFile;

struct Joined {
    bool complete = false;
    std::vector<std::string> log;       // every line, "Decoding" lines included
    std::vector<std::string> warnings;  // the "Warning : " lines
    std::vector<std::string> errors;    // what the user was shown
    std::map<std::string, std::string> outputs;
};

// Joins the named files of `dir` in that order, into the folder `out` (with `output_path`:
// into that one file, as -o names it).
Joined JoinInto(const TempDir& out, const TempDir& dir, const std::vector<std::string>& names,
                RunOptions run = {}, std::function<void()> on_first_query = {},
                std::optional<std::string> output_path = std::nullopt) {
    VectorLog log;
    RecordingHost host;
    host.on_first_query = std::move(on_first_query);
    JobOptions options;
    options.output_folder = out.path();
    options.run = run;
    options.output_path = std::move(output_path);
    FileJobs jobs(log, host, options);
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(dir / name);
    Joined result;
    result.complete = jobs.DecodeParts(paths);
    result.log = log.lines;
    for (const std::string& line : log.lines) {
        if (line.rfind("Warning : ", 0) == 0) result.warnings.push_back(line);
    }
    result.errors = host.errors;
    for (const std::string& name : out.List()) result.outputs[name] = ReadFile(out / name);
    return result;
}

// The same into a folder of its own.
Joined Join(const TempDir& dir, const std::vector<std::string>& names, RunOptions run = {},
            std::function<void()> on_first_query = {}) {
    TempDir out;
    return JoinInto(out, dir, names, run, std::move(on_first_query));
}

// What a plain decode of the files' concatenation, as one text, creates: the bytes the join
// gives whatever its checks see.
std::map<std::string, std::string> DecodeConcatenation(const TempDir& dir,
                                                       const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += ReadFile(dir / name);
    TempDir out;
    MemorySource source(text);
    VectorLog log;
    NoProgress progress;
    DecodeRun run(source, text.size(), out.path(), log, progress);
    run.RunDecode();
    std::map<std::string, std::string> outputs;
    for (const std::string& name : out.List()) outputs[name] = ReadFile(out / name);
    return outputs;
}

// Encodes `data` as photo.jpg in parts of `part_kb` into `dir`; returns the parts' names.
std::vector<std::string> EncodeParts(const TempDir& dir, const std::string& data, int part_kb,
                                     bool base64 = false) {
    TempDir source;
    WriteFile(source / "photo.jpg", data);
    VectorLog log;
    RecordingHost host;
    JobOptions options;
    options.output_folder = dir.path();
    options.form = base64 ? EncodeForm::kBase64 : EncodeForm::kUuencode;
    FileJobs jobs(log, host, options);
    EXPECT_TRUE(jobs.EncodeFiles({source / "photo.jpg"}, part_kb));
    std::vector<std::string> names;
    for (const std::string& line : log.lines) {
        if (line.rfind("Created file : ", 0) == 0) names.push_back(line.substr(15));
    }
    return names;
}

// The pieces of `text` cut at the byte offsets `cuts`, written as NAME1, NAME2, ...
void WriteCut(const TempDir& dir, const std::string& name, const std::string& text,
              const std::vector<std::size_t>& cuts) {
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
        WriteFile(dir / (name + std::to_string(i + 1)), text.substr(from, to - from));
        from = to;
    }
}

std::string Warn(const std::string& part, const std::string& what) {
    return "Warning : " + part + ": " + what;
}
const std::string kBeforeBegin = "body lines before the begin line; the parts may be out of order.";
const std::string kNoBegin = "body lines but no begin line; the first part may be missing.";
const std::string kAfterShort =
    "body lines after a short body line; a part may be missing or out of order.";
const std::string kNoLines = "no begin, body or end line; it may not be one of the parts.";
const std::string kAfterEnd = "body lines after the end line; the parts may be out of order.";

// One small set: 2000 bytes in 1 K parts of 16 lines. photo01.uue holds the begin line and the
// bytes [0, 675), photo02.uue [675, 1395), photo03.uue [1395, 2000) and the end lines.
class JoinSet : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ((std::vector<std::string>{"photo01.uue", "photo02.uue", "photo03.uue"}),
                  EncodeParts(dir, data, 1));
        WriteFile(dir / "letter.txt", "Dear Ann,\n\nthe photos follow.\n");
        WriteFile(dir / "empty.txt", "");
        ASSERT_EQ(0, ::link((dir / "photo02.uue").c_str(), (dir / "again.uue").c_str()));

        // In order, cut inside lines, the first cut inside the begin line.
        WriteCut(dir, "cut", testing::ReferenceText("photo.jpg", data), {10, 500, 1777});
        // Pieces within one line: the begin line is 20 characters, so the 9th line takes
        // [516, 578), its line feed at 577.
        WriteCut(dir, "tiny", testing::ReferenceText("photo.jpg", data), {520, 560, 578});
        // CR LF line ends, cut between a CR and its LF.
        const std::string crlf = testing::ReferenceText("photo.jpg", data, "\r\n");
        WriteCut(dir, "crlf", crlf, {crlf.find("\r\n", 400) + 1});
        // Cut after the line feed of the 5th line, and inside a later line where what is left
        // of the line passes as a short body line; the piece between is lost. Only full lines
        // follow that one (44 of 45 bytes), so that no later short line gives the sign away.
        const std::string whole = testing::ReferenceText("photo.jpg", data.substr(0, 44 * 45));
        const std::size_t after_fifth = NthLineEnd(whole, 5) + 1;
        for (std::size_t line = 10; line < 40 && tail_cut == 0; ++line) {
            const std::size_t start = NthLineEnd(whole, line) + 1;
            for (std::size_t k = 1; k < 60; ++k) {
                const std::string tail = whole.substr(start + k, 61 - k);
                const int count = BodyLineCount(tail);
                if (count >= 0 && count < 45) {
                    tail_cut = start + k;
                    break;
                }
            }
        }
        ASSERT_NE(0u, tail_cut) << "no line of the text leaves a short body line when cut";
        WriteCut(dir, "gap", whole, {after_fifth, tail_cut});
    }

    static std::size_t NthLineEnd(const std::string& text, std::size_t n) {
        std::size_t at = std::string::npos;
        for (std::size_t i = 0; i < n; ++i) at = text.find('\n', at + 1);
        return at;
    }

    TempDir dir;
    const std::string data = RandomBytes(2000, 21);
    std::size_t tail_cut = 0;
};

TEST_F(JoinSet, WarningsExitAndBytesForEachOrder) {
    const std::string p1 = data.substr(0, 675);
    const std::string p2 = data.substr(675, 720);
    const std::string p3 = data.substr(1395);
    struct Row {
        const char* what;
        std::vector<std::string> parts;
        std::vector<std::string> warnings;
        bool complete;
        std::optional<std::string> output;  // photo.jpg; nullopt: nothing is created
        std::string error = "";
    };
    const std::string incomplete =
        "Warning : the text ended before its end line; photo.jpg is incomplete.";
    const std::string twice = "File could not be read " + (dir / "photo02.uue") +
                              ": is given twice; each part is read once";
    const std::string same = "File could not be read " + (dir / "again.uue") +
                             ": is the same file as " + (dir / "photo02.uue") +
                             "; each part is read once";
    const std::vector<Row> rows = {
        {"in order", {"photo01.uue", "photo02.uue", "photo03.uue"}, {}, true, data},
        {"2, 1, 3",
         {"photo02.uue", "photo01.uue", "photo03.uue"},
         {Warn("photo02.uue", kBeforeBegin)},
         false,
         p1 + p3},
        {"3, 2, 1",
         {"photo03.uue", "photo02.uue", "photo01.uue"},
         {incomplete, Warn("photo03.uue", kBeforeBegin), Warn("photo02.uue", kBeforeBegin)},
         false,
         p1},
        {"first missing",
         {"photo02.uue", "photo03.uue"},
         {Warn("photo02.uue", kNoBegin), Warn("photo03.uue", kNoBegin)},
         false,
         std::nullopt},
        // Cut between whole lines, the rest is a whole text of a shorter file: nothing shows.
        {"middle missing", {"photo01.uue", "photo03.uue"}, {}, true, p1 + p3},
        {"last missing", {"photo01.uue", "photo02.uue"}, {incomplete}, false, p1 + p2},
        {"body lines after the end",
         {"photo01.uue", "photo03.uue", "photo02.uue"},
         {Warn("photo02.uue", kAfterEnd)},
         false,
         p1 + p3},
        {"a foreign text in the middle",
         {"photo01.uue", "letter.txt", "photo02.uue", "photo03.uue"},
         {Warn("letter.txt", kNoLines)},
         false,
         data},
        {"an empty file among the parts",
         {"photo01.uue", "photo02.uue", "photo03.uue", "empty.txt"},
         {Warn("empty.txt", kNoLines)},
         false,
         data},
        {"a part twice",
         {"photo01.uue", "photo02.uue", "photo02.uue", "photo03.uue"},
         {},
         false,
         std::nullopt,
         twice},
        {"a part twice under another name",
         {"photo01.uue", "photo02.uue", "again.uue", "photo03.uue"},
         {},
         false,
         std::nullopt,
         same},
        {"cut inside lines, in order", {"cut1", "cut2", "cut3", "cut4"}, {}, true, data},
        {"CR LF cut between CR and LF", {"crlf1", "crlf2"}, {}, true, data},
        // A line counts in the part where it starts: pieces inside one line hold none.
        {"pieces inside one line",
         {"tiny1", "tiny2", "tiny3", "tiny4"},
         {Warn("tiny2", kNoLines), Warn("tiny3", kNoLines)},
         false,
         data},
        {"cut inside lines, a piece missing",
         {"gap1", "gap3"},
         {Warn("gap3", kAfterShort)},
         false,
         DecodeConcatenation(dir, {"gap1", "gap3"}).at("photo.jpg")},
    };
    // Per line and in bulk, in small reads and large: the same warnings and bytes.
    for (const RunOptions& run : {RunOptions{}, RunOptions{1, 7}, RunOptions{3, 100}}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + ", chunk " + std::to_string(run.chunk_lines) +
                         ", block " + std::to_string(run.block_bytes));
            const Joined got = Join(dir, row.parts, run);
            EXPECT_EQ(row.warnings, got.warnings);
            EXPECT_EQ(row.complete, got.complete);
            EXPECT_EQ(row.error.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{row.error},
                      got.errors);
            std::map<std::string, std::string> want;
            if (row.output) want["photo.jpg"] = *row.output;
            EXPECT_EQ(want, got.outputs);
            if (row.error.empty()) {
                // The checks only report: the bytes are those of the parts' concatenation.
                EXPECT_EQ(DecodeConcatenation(dir, row.parts), got.outputs);
            }
        }
    }
}

TEST_F(JoinSet, APartGivenTwiceIsRefusedBeforeAnythingIsRead) {
    bool read_started = false;
    const Joined got = Join(dir, {"photo01.uue", "photo01.uue"}, {}, [&] { read_started = true; });
    EXPECT_FALSE(read_started);  // no decode run was started
    EXPECT_FALSE(got.complete);
    EXPECT_EQ((std::vector<std::string>{"Decoding photo01.uue", "Decoding photo01.uue"}), got.log);
    EXPECT_TRUE(got.outputs.empty());
}

TEST_F(JoinSet, APartThatChangesSizeWhileReadStopsTheJoinAndNothingIsCreated) {
    struct Row {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"shorter", [](const std::string& path) { ::truncate(path.c_str(), 300); },
         "it became shorter while it was read"},
        {"longer",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::app)
                 << "M" << std::string(60, 'A') << "\n";
         },
         "it became longer while it was read"},
        // Another file under the part's name: the part given is the one read, or none.
        {"replaced",
         [](const std::string& path) {
             WriteFile(path + ".new", ReadFile(path));
             ::rename((path + ".new").c_str(), path.c_str());
         },
         "it was replaced by another file while the join was read"},
    };
    for (const Row& row : rows) {
        for (const RunOptions& run : {RunOptions{}, RunOptions{1, 7}}) {
            SCOPED_TRACE(row.what);
            // A copy of the set, since the part is changed.
            TempDir copy;
            for (const char* name : {"photo01.uue", "photo02.uue", "photo03.uue"}) {
                WriteFile(copy / name, ReadFile(dir / name));
            }
            const Joined got = Join(copy, {"photo01.uue", "photo02.uue", "photo03.uue"}, run,
                                    [&] { row.change(copy / "photo02.uue"); });
            EXPECT_FALSE(got.complete);
            EXPECT_EQ(std::vector<std::string>{"File could not be read " + (copy / "photo02.uue") +
                                               ": " + row.reason},
                      got.errors);
            EXPECT_TRUE(got.outputs.empty());
            EXPECT_TRUE(got.warnings.empty());
            for (const std::string& line : got.log) EXPECT_EQ(0u, line.find("Decoding ")) << line;
        }
    }
}

// Whatever its size and cut, a set written by Encode Multipart and joined in order gives no
// warning and its bytes back.
TEST(Join, ASetJoinedInOrderGivesNoWarning) {
    for (const int kb : {1, 2}) {
        const std::size_t lines = static_cast<std::size_t>(kb) * 1024 / 62;
        for (const std::size_t size :
             {std::size_t{0}, std::size_t{1}, (lines - 1) * 45, (lines - 1) * 45 + 1,
              (2 * lines - 1) * 45, (2 * lines - 1) * 45 - 1, std::size_t{50000}}) {
            SCOPED_TRACE("part size " + std::to_string(kb) + " K, " + std::to_string(size) +
                         " bytes");
            TempDir dir;
            const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size + kb));
            const std::vector<std::string> parts = EncodeParts(dir, data, kb);
            ASSERT_FALSE(parts.empty());
            for (const RunOptions& run : {RunOptions{}, RunOptions{1, 7}}) {
                const Joined got = Join(dir, parts, run);
                EXPECT_TRUE(got.complete);
                EXPECT_TRUE(got.warnings.empty()) << got.warnings.front();
                EXPECT_EQ((std::map<std::string, std::string>{{"photo.jpg", data}}), got.outputs);
            }
        }
    }
}

// A join holds one part open at a time: a set of ten thousand parts joins where the process
// may have 64 files open, and a part given twice among them is still refused before any is read.
TEST(Join, TenThousandPartsJoinUnderALowFileLimit) {
    TempDir dir;
    const std::string data = RandomBytes((10000 * 16 - 1) * 45, 17);  // 16 lines a part
    const std::vector<std::string> parts = EncodeParts(dir, data, 1);
    ASSERT_EQ(10000u, parts.size());
    std::vector<std::string> twice = parts;
    twice.push_back(parts[4321]);

    rlimit old_limit{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &old_limit));
    rlimit low = old_limit;
    low.rlim_cur = 64;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &low));
    const Joined got = Join(dir, parts);
    bool read_started = false;
    const Joined refused = Join(dir, twice, {}, [&] { read_started = true; });
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &old_limit));

    EXPECT_TRUE(got.errors.empty()) << got.errors.front();
    EXPECT_TRUE(got.complete);
    EXPECT_TRUE(got.warnings.empty()) << got.warnings.front();
    EXPECT_TRUE(got.outputs == (std::map<std::string, std::string>{{"photo.jpg", data}}));
    EXPECT_FALSE(refused.complete);
    EXPECT_FALSE(read_started);
    ASSERT_EQ(1u, refused.errors.size());
    EXPECT_NE(std::string::npos, refused.errors[0].find("is given twice")) << refused.errors[0];
}

// Whenever the checks see their sign, before the end line or after it, or only once every
// part was read, a join found amiss keeps its output beside a file that was there before.
TEST_F(JoinSet, AJoinFoundAmissNeverReplacesAFileThatWasThere) {
    const std::string kept =
        "Warning : photo.jpg.incomplete was kept beside the existing photo.jpg, which was left "
        "as it is: the join's checks found its parts amiss.";
    const std::vector<std::vector<std::string>> amiss = {
        {"photo02.uue", "photo01.uue", "photo03.uue"},                // before the end line
        {"photo01.uue", "photo03.uue", "photo02.uue"},                // after it
        {"photo01.uue", "letter.txt", "photo02.uue", "photo03.uue"},  // a part with no line
        {"photo01.uue", "photo02.uue", "photo03.uue", "empty.txt"},   // the last part empty
    };
    for (const RunOptions& run : {RunOptions{}, RunOptions{1, 7}}) {
        for (const std::vector<std::string>& parts : amiss) {
            SCOPED_TRACE(::testing::PrintToString(parts));
            TempDir out;
            WriteFile(out / "photo.jpg", "the user's own photo");
            const Joined got = JoinInto(out, dir, parts, run);
            EXPECT_FALSE(got.complete);
            EXPECT_EQ("the user's own photo", ReadFile(out / "photo.jpg"));
            EXPECT_EQ(DecodeConcatenation(dir, parts).at("photo.jpg"),
                      ReadFile(out / "photo.jpg.incomplete"));
            // The created line names the file kept, and the warning follows it.
            const auto created =
                std::find(got.log.begin(), got.log.end(), "Created file :photo.jpg.incomplete");
            ASSERT_NE(got.log.end(), created) << ::testing::PrintToString(got.log);
            EXPECT_EQ(kept, *std::next(created));
        }
    }
    // In order, the join replaces the file as any decode does.
    TempDir out;
    WriteFile(out / "photo.jpg", "the user's own photo");
    EXPECT_TRUE(JoinInto(out, dir, {"photo01.uue", "photo02.uue", "photo03.uue"}).complete);
    EXPECT_EQ(data, ReadFile(out / "photo.jpg"));
    EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, out.List());
}

// A join of several sections: an output that waits for the end to replace a file keeps its
// place in the log among those that took free names at once; a part that can't be read
// whole gives none of the waiting outputs.
TEST(Join, OutputsThatWaitForTheEndKeepTheirOrder) {
    TempDir dir;
    WriteFile(dir / "a.uue", testing::ReferenceText("one.bin", "first"));
    WriteFile(dir / "b.uue", testing::ReferenceText("two.bin", "second"));
    WriteFile(dir / "c.uue", testing::ReferenceText("one.bin", "third"));
    TempDir out;
    WriteFile(out / "one.bin", "the user's own");
    const Joined got = JoinInto(out, dir, {"a.uue", "b.uue", "c.uue"});
    EXPECT_TRUE(got.complete);
    // The user's file is told as replaced once; the later one.bin replaces the join's own.
    EXPECT_EQ((std::vector<std::string>{
                  "Decoding a.uue", "Decoding b.uue", "Decoding c.uue", "Created file :one.bin",
                  "Warning : the file that was there as one.bin was replaced.",
                  "Created file :two.bin", "Created file :one.bin"}),
              got.log);
    EXPECT_EQ("third", ReadFile(out / "one.bin"));
    EXPECT_EQ("second", ReadFile(out / "two.bin"));

    // One output named by the user, which is there already: the second section's warning
    // follows the first section's line, which waited for the end.
    {
        TempDir chosen;
        WriteFile(chosen / "chosen.bin", "the user's own");
        const Joined named =
            JoinInto(chosen, dir, {"a.uue", "b.uue"}, {}, {}, chosen / "chosen.bin");
        EXPECT_FALSE(named.complete);
        EXPECT_EQ(
            (std::vector<std::string>{
                "Decoding a.uue", "Decoding b.uue", "Created file :" + (chosen / "chosen.bin"),
                "Warning : a further section, two.bin, was not decoded; only the first "
                "goes to " +
                    (chosen / "chosen.bin") + "."}),
            named.log);
        EXPECT_EQ("first", ReadFile(chosen / "chosen.bin"));
    }

    // The same parts, the last one shrinking while they are read (in small reads, so that it
    // is not read yet when the run first asks for Cancel).
    WriteFile(out / "one.bin", "the user's own");
    const Joined cut = JoinInto(out, dir, {"a.uue", "b.uue", "c.uue"}, RunOptions{1, 7},
                                [&] { ::truncate((dir / "c.uue").c_str(), 3); });
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ("the user's own", ReadFile(out / "one.bin"));
    EXPECT_EQ((std::vector<std::string>{"one.bin", "two.bin"}), out.List());
    EXPECT_EQ(1u, cut.errors.size());
}

// A base64 set is checked as a classic one is: the same signs give the same warnings, and a
// set found amiss never replaces a file that was there.
TEST(Join, ABase64SetIsCheckedAsAClassicOneIs) {
    TempDir dir;
    const std::string data = RandomBytes(2000, 22);
    EncodeParts(dir, data, 1, /*base64=*/true);
    ASSERT_EQ((std::vector<std::string>{"photo01.uue", "photo02.uue", "photo03.uue"}), dir.List());
    ASSERT_EQ(0u, ReadFile(dir / "photo01.uue").find("begin-base64 "));
    WriteFile(dir / "letter.txt", "Dear Ann,\n\nthe photos follow.\n");
    // Cut after the 5th line and inside the 20th: the piece between is lost, and what is left
    // of the 20th line is a short line with more lines after it.
    std::string whole;
    for (const char* part : {"photo01.uue", "photo02.uue", "photo03.uue"})
        whole += ReadFile(dir / part);
    std::size_t fifth = 0, twentieth = 0;
    for (std::size_t line = 0, at = 0; line < 20; ++line, at = whole.find('\n', at) + 1) {
        if (line == 5) fifth = at;
        twentieth = at;
    }
    WriteCut(dir, "gap", whole, {fifth, twentieth + 30});

    struct Row {
        std::vector<std::string> parts;
        std::vector<std::string> warnings;
    };
    for (const Row& row : {
             Row{{"photo01.uue", "photo02.uue", "photo03.uue"}, {}},
             Row{{"photo02.uue", "photo01.uue", "photo03.uue"},
                 {Warn("photo02.uue", kBeforeBegin)}},
             Row{{"photo02.uue", "photo03.uue"},
                 {Warn("photo02.uue", kNoBegin), Warn("photo03.uue", kNoBegin)}},
             Row{{"photo01.uue", "photo03.uue", "photo02.uue"}, {Warn("photo02.uue", kAfterEnd)}},
             Row{{"photo01.uue", "letter.txt", "photo02.uue", "photo03.uue"},
                 // Its first line is no base64, which ends the section there.
                 {Warn("letter.txt", kNoLines), Warn("photo02.uue", kBeforeBegin),
                  Warn("photo03.uue", kBeforeBegin)}},
             Row{{"gap1", "gap3"}, {Warn("gap3", kAfterShort)}},
         }) {
        for (const RunOptions& run : {RunOptions{}, RunOptions{1, 7}}) {
            SCOPED_TRACE(::testing::PrintToString(row.parts) + " chunk " +
                         std::to_string(run.chunk_lines));
            TempDir out;
            WriteFile(out / "photo.jpg", "the user's own photo");
            const Joined got = JoinInto(out, dir, row.parts, run);
            std::vector<std::string> checks;  // the join's own warnings
            for (const std::string& line : got.warnings) {
                if (line.find(".uue: ") != std::string::npos ||
                    line.find(".txt: ") != std::string::npos ||
                    line.find("gap3: ") != std::string::npos)
                    checks.push_back(line);
            }
            EXPECT_EQ(row.warnings, checks);
            EXPECT_EQ(row.warnings.empty(), got.complete);
            if (row.warnings.empty()) {
                EXPECT_EQ(data, ReadFile(out / "photo.jpg"));
            } else {
                EXPECT_EQ("the user's own photo", ReadFile(out / "photo.jpg"));
            }
        }
    }
}

}  // namespace
}  // namespace tavrel
