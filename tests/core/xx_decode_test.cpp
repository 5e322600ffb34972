// xxencoded sections: told from classic ones by their lines, decoded exactly, alone, among other
// sections and joined from parts; texts from `uuenview -x` (an independent peer) decode to the
// bytes they were made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "codec/uu_format.h"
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

Outcome DecodeFiles(const std::vector<std::string>& paths, const std::string& folder,
                    bool parts = false) {
    JobOptions options;
    options.output_folder = folder;
    return testing::RunJobs(options, [&](FileJobs& jobs) {
        return parts ? jobs.DecodeParts(paths) : jobs.DecodeFiles(paths);
    });
}

// The xx line of a block of 1..45 bytes, written here by the definition of the form.
std::string XxLine(const std::string& block) {
    std::string line(1, kXxAlphabet[block.size()]);
    for (std::size_t i = 0; i < block.size(); i += 3) {
        unsigned char b[3] = {0, 0, 0};
        for (std::size_t k = 0; k < 3 && i + k < block.size(); ++k)
            b[k] = static_cast<unsigned char>(block[i + k]);
        line += kXxAlphabet[b[0] >> 2];
        line += kXxAlphabet[((b[0] & 3) << 4) | (b[1] >> 4)];
        line += kXxAlphabet[((b[1] & 15) << 2) | (b[2] >> 6)];
        line += kXxAlphabet[b[2] & 63];
    }
    return line + "\n";
}

std::string XxText(const std::string& name, const std::string& data) {
    std::string text = "begin 644 " + name + "\n";
    for (std::size_t at = 0; at < data.size(); at += 45) text += XxLine(data.substr(at, 45));
    return text + "+\nend\n";
}

TEST(XxLines, CountsAndDecodesLinesOfTheXxAlphabetOnly) {
    struct Row {
        std::string line;
        int count;
        std::string bytes;
    };
    for (const Row& row :
         {Row{"+", 0, ""}, Row{"-IE++", 1, "Q"}, Row{"1EI71", 3, "ABC"},
          Row{XxLine("hello, world").substr(0, 17), 12, "hello, world"},
          Row{"-IE", -1, ""},      // a group short
          Row{"-IE++++", 1, "Q"},  // characters past the groups, as the classic test allows
          Row{"-IE+ ", -1, ""},    // a blank is no xx character
          Row{"-IE+`", -1, ""}, Row{"", -1, ""}}) {
        EXPECT_EQ(row.count, XxBodyLineCount(row.line)) << row.line;
        unsigned char out[63];
        const int n = DecodeXxBodyLine(row.line, out);
        EXPECT_EQ(row.count, n) << row.line;
        if (n > 0) {
            EXPECT_EQ(row.bytes, std::string(reinterpret_cast<char*>(out), n));
        }
    }
    EXPECT_TRUE(IsFullXxBodyLine(XxLine(std::string(45, 'x')).substr(0, 61)));
    EXPECT_FALSE(IsFullXxBodyLine(XxLine(std::string(44, 'x')).substr(0, 61)));
    // No line is a body line of both alphabets, whatever its count character and length, so
    // the first body line of a section tells its alphabet.
    for (int c = 0; c < 256; ++c) {
        for (std::size_t size = 1; size < 100; ++size) {
            std::string line(size, 'A');
            line[0] = static_cast<char>(c);
            EXPECT_FALSE(XxBodyLineCount(line) >= 0 && BodyLineCount(line) >= 0)
                << c << " " << size;
        }
    }
}

// Classic, xx and base64 sections in one text, each decoded by its own alphabet; a classic
// section whose lines happen to use only the characters both alphabets share stays classic.
TEST(XxDecode, SectionsOfEveryKindInOneText) {
    TempDir dir;
    const std::string a = RandomBytes(1000, 1), b = RandomBytes(100, 2);
    WriteFile(dir / "mail.txt",
              "Subject: three files\n\n" + XxText("a.bin", a) + "some prose\nbegin 600 b.bin\n" +
                  "header: between\n" + XxLine(b.substr(0, 45)) + XxLine(b.substr(45, 45)) +
                  XxLine(b.substr(90)) + "+\nend\nbegin-base64 644 c.txt\naGk=\n====\n" +
                  "begin 644 d.txt\n#86)C\n`\nend\n" +
                  // 18 bytes whose values are all 33: "2" and 24 'A's, characters of both.
                  "begin 644 e.bin\n2" + std::string(24, 'A') + "\n`\nend\n");
    const Outcome got = DecodeFiles({dir / "mail.txt"}, dir.path());
    EXPECT_TRUE(got.complete);
    EXPECT_EQ((std::vector<std::string>{"Decoding " + (dir / "mail.txt"), "Created file :a.bin",
                                        "Created file :b.bin", "Created file :c.txt",
                                        "Created file :d.txt", "Created file :e.bin"}),
              got.log);
    EXPECT_TRUE(ReadFile(dir / "a.bin") == a);
    EXPECT_TRUE(ReadFile(dir / "b.bin") == b);
    EXPECT_EQ("hi", ReadFile(dir / "c.txt"));
    EXPECT_EQ("abc", ReadFile(dir / "d.txt"));
    std::string e;
    for (int i = 0; i < 6; ++i) e += "\x86\x18\x61";
    EXPECT_EQ(e, ReadFile(dir / "e.bin"));
}

// An xx text cut before its "+" line is incomplete, as a classic one is.
TEST(XxDecode, ATextEndedEarlyIsIncomplete) {
    TempDir dir;
    const std::string data = RandomBytes(200, 3);
    std::string text = XxText("a.bin", data);
    text.resize(text.find("+\nend"));
    WriteFile(dir / "cut.xx", text);
    const Outcome got = DecodeFiles({dir / "cut.xx"}, dir.path());
    EXPECT_FALSE(got.complete);
    ASSERT_EQ(3u, got.log.size());
    EXPECT_EQ("Warning : the text ended before its end line; a.bin is incomplete.", got.log[2]);
    EXPECT_TRUE(ReadFile(dir / "a.bin") == data);
}

TEST(XxInterop, UuenviewTextsDecodeExactly) {
    if (!testing::HaveCommand("uuenview")) GTEST_SKIP() << "uuenview is not installed";
    for (const std::size_t size : {0, 1, 2, 3, 44, 45, 46, 90, 1000, 4097, 9001}) {
        TempDir dir;
        const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size + 9));
        WriteFile(dir / "data.bin", data);
        ASSERT_EQ(0, RunCommand("cd " + ShellQuote(dir.path()) +
                                " && uuenview -x data.bin > text.xx 2>/dev/null")
                         .status);
        TempDir out;
        const Outcome got = DecodeFiles({dir / "text.xx"}, out.path());
        EXPECT_TRUE(got.complete) << size;
        EXPECT_TRUE(ReadFile(out / "data.bin") == data) << size;
    }
}

// A set split by uuenview (its parts' own headers between the lines) joins to the file; given
// out of order, the join says so.
TEST(XxInterop, UuenviewPartsJoinExactly) {
    if (!testing::HaveCommand("uuenview")) GTEST_SKIP() << "uuenview is not installed";
    TempDir dir;
    const std::string data = RandomBytes(30000, 11);
    WriteFile(dir / "data.bin", data);
    ASSERT_EQ(0, RunCommand("cd " + ShellQuote(dir.path()) +
                            " && uuenview -x -200 -o data.bin >/dev/null 2>&1")
                     .status);
    std::vector<std::string> parts;
    for (const char* part : {"data.001", "data.002", "data.003", "data.004"})
        parts.push_back(dir / part);
    ASSERT_TRUE(testing::Exists(parts.back()));
    TempDir out;
    Outcome got = DecodeFiles(parts, out.path(), true);
    EXPECT_TRUE(got.complete);
    EXPECT_TRUE(ReadFile(out / "data.bin") == data);

    std::swap(parts[0], parts[1]);
    TempDir swapped;
    got = DecodeFiles(parts, swapped.path(), true);
    EXPECT_FALSE(got.complete);
    EXPECT_NE(got.log.end(),
              std::find(got.log.begin(), got.log.end(),
                        "Warning : data.002: body lines before the begin line; the parts may be "
                        "out of order."));
}

}  // namespace
}  // namespace tavrel
