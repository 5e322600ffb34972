// base64 sections against GNU `uuencode -m` and `uudecode`, through the file jobs that both
// front ends use: what GNU writes decodes to the same bytes and mode, what Tavrel writes is
// GNU's text to the byte, and the texts GNU refuses or ends early are handled as the
// classic form's are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "runs/file_jobs.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::RandomBytes;
using testing::ReadFile;
using testing::RecordingHost;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

using Outcome = testing::JobsOutcome;

// Runs one decode through FileJobs with default options; the section's output lands beside the
// input, under the name its begin line states, which is why the tests read it from the same
// folder.
Outcome Decode(const std::string& path) {
    return testing::RunJobs({}, [&](FileJobs& jobs) { return jobs.DecodeFiles({path}); });
}

// A part_kb of 0 writes one whole text, photo.uue from photo.jpg; a positive value splits it into
// parts of that many kilobytes.
Outcome Encode(const std::string& path, int part_kb = 0) {
    JobOptions options;
    options.form = EncodeForm::kBase64;
    return testing::RunJobs(options,
                            [&](FileJobs& jobs) { return jobs.EncodeFiles({path}, part_kb); });
}

// Every GNU comparison needs both tools, so each test that uses them skips when either is missing.
bool HaveGnu() {
    return testing::HaveCommand("uuencode") && testing::HaveCommand("uudecode");
}

// Sizes 0 to 200 cover each remainder mod 3, so every padding case, and short, full and split
// lines; (3 << 20) + 7 is 3,145,735 bytes, a large input that leaves one byte over.
std::vector<std::size_t> Sizes() {
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 200; ++size) sizes.push_back(size);
    sizes.push_back((3 << 20) + 7);
    return sizes;
}

TEST(Base64Interop, GnuTextsDecodeToTheirBytesAndMode) {
    if (!HaveGnu()) GTEST_SKIP() << "needs GNU uuencode and uudecode";
    for (const std::size_t size : Sizes()) {
        TempDir dir;
        // A seed taken from the size gives each size its own bytes, the same on every run.
        const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size + 64));
        WriteFile(dir / "src", data);
        ::chmod((dir / "src").c_str(), 0640);
        ASSERT_EQ(0, RunCommand("uuencode -m " + ShellQuote(dir / "src") + " data.bin > " +
                                ShellQuote(dir / "gnu.uue"))
                         .status);
        // The same text with CR LF ends, which GNU itself refuses.
        std::string crlf;
        // Each '\n' becomes "\r\n"; every other byte is kept as it is.
        for (char c : ReadFile(dir / "gnu.uue"))
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        WriteFile(dir / "crlf.uue", crlf);
        for (const char* text : {"gnu.uue", "crlf.uue"}) {
            const Outcome got = Decode(dir / text);
            ASSERT_TRUE(got.complete) << size << " " << text;
            EXPECT_EQ(data, ReadFile(dir / "data.bin")) << size << " " << text;
            struct stat st {};
            ASSERT_EQ(0, ::stat((dir / "data.bin").c_str(), &st));
            // The umask can only be read by setting it, so it is put back at once; with umask 022
            // the file should be 0640 & ~022 = 0640, with 077 it should be 0600.
            const mode_t umask_now = ::umask(0);
            ::umask(umask_now);
            EXPECT_EQ(0640u & ~static_cast<unsigned>(umask_now), st.st_mode & 0777u) << size;
            ::unlink((dir / "data.bin").c_str());
        }
    }
}

TEST(Base64Interop, TavrelTextsAreGnusToTheByteWholeAndInParts) {
    if (!HaveGnu()) GTEST_SKIP() << "needs GNU uuencode and uudecode";
    for (const std::size_t size : Sizes()) {
        TempDir dir;
        const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size + 7));
        WriteFile(dir / "photo.jpg", data);
        ::chmod((dir / "photo.jpg").c_str(), 0600);
        // GNU writes to standard output and names the file photo.jpg, the name Tavrel's begin line
        // must state for the two texts to match.
        const std::string gnu =
            RunCommand("uuencode -m " + ShellQuote(dir / "photo.jpg") + " photo.jpg").out;
        ASSERT_TRUE(Encode(dir / "photo.jpg").complete) << size;
        ASSERT_EQ(gnu, ReadFile(dir / "photo.uue")) << size;
        // Of 0 to 200, only 0, 50, 100, 150 and 200 go on to be split into parts, along with the
        // large size.
        if (size < 4000 && size % 50 != 0) continue;
        // In parts of 1 KB (16 base64 lines): joined, GNU's text again.
        ::unlink((dir / "photo.uue").c_str());
        ASSERT_TRUE(Encode(dir / "photo.jpg", 1).complete) << size;
        std::string joined;
        for (const std::string& name : dir.List()) {
            if (name != "photo.jpg") {
                const std::string part = ReadFile(dir / name);
                // The 5 bytes leave room for the "====\n" end line on the last part.
                EXPECT_LE(part.size(), 1024u + 5u) << name;  // the end line may follow
                joined += part;
            }
        }
        // The parts are joined in the order List returns, so this holds only if that order is the
        // parts' order.
        EXPECT_EQ(gnu, joined) << size;
    }
}

TEST(Base64Interop, TextsThatEndEarlyOrGoWrongKeepWhatCameBefore) {
    TempDir dir;
    // Each row appends its own body to this begin line and one group, which alone decodes to
    // "ABC".
    const std::string abc = "begin-base64 644 out.bin\nQUJD\n";
    struct Row {
        const char* what;
        std::string text;
        std::string bytes;
        bool complete;
        std::vector<std::string> log;  // after the "Decoding" line
    };
    // A bad character drops its whole group, so only "ABC" is kept; a text with no "====" keeps
    // every group it read.
    for (const Row& row : {
             Row{"groups split across lines, padding mid-text",
                 abc + "RE\nVG\nRw==\nSEk=\n====\n",
                 "ABCDEFGHI",
                 true,
                 {"Created file :out.bin"}},
             Row{"no ====",
                 abc + "REVG\n",
                 "ABCDEF",
                 false,
                 {"Created file :out.bin",
                  "Warning : the text ended before its end line; out.bin is incomplete."}},
             Row{"a bad character",
                 abc + "RE*G\nR0hJ\n====\n",
                 "ABC",
                 false,
                 {"Created file :out.bin",
                  "Warning : a character that is not base64 ended the section; out.bin is "
                  "incomplete."}},
             Row{"mixed with a classic section",
                 "begin 644 classic.bin\n#86)C\n`\nend\n" + abc + "====\n",
                 "ABC",
                 true,
                 {"Created file :classic.bin", "Created file :out.bin"}},
         }) {
        // The same input file is rewritten for each row, and out.bin is removed after each one, so
        // no row sees another's output.
        WriteFile(dir / "in.uue", row.text);
        const Outcome got = Decode(dir / "in.uue");
        EXPECT_EQ(row.complete, got.complete) << row.what;
        EXPECT_EQ(row.bytes, ReadFile(dir / "out.bin")) << row.what;
        // Every log begins with the line naming the input, followed by the lines the row expects.
        std::vector<std::string> want{"Decoding " + (dir / "in.uue")};
        want.insert(want.end(), row.log.begin(), row.log.end());
        EXPECT_EQ(want, got.log) << row.what;
        ::unlink((dir / "out.bin").c_str());
    }
}

}  // namespace
}  // namespace tavrel
