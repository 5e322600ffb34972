// Decoding yEnc sections: the corpus of saved news articles (good parts, damaged headers, cut
// texts), sections among classic and base64 ones, lines longer than the reader's pieces, the
// dot-stuffing of articles, and the checks of sizes and CRC-32.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/crc32.h"
#include "runs/decode_run.h"
#include "test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const std::string kCorpus = TAVREL_CORPUS_DIR;

struct Decoded {
    int status = 0;
    std::string message, log, error;
    std::map<std::string, std::string> files;
    bool complete = false;
};

Decoded DecodeText(platform::ByteSource& input, std::uint64_t size, const std::string& out,
                   RunOptions options = {}) {
    NoProgress progress;
    testing::VectorLog log;
    DecodeRun run(input, size, out, log, progress, {}, options);
    run.RunDecode();
    Decoded result;
    result.status = run.m_status;
    result.message = run.m_message;
    for (const std::string& line : log.lines) result.log += line + "\n";
    result.error = testing::ErrorText(run.Result());
    result.complete = run.Result().Complete();
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        result.files[name] = ReadFile(out + "/" + name);
    }
    return result;
}

Decoded DecodeString(const std::string& text, RunOptions options = {}) {
    TempDir out;
    testing::MemorySource source(text);
    return DecodeText(source, text.size(), out.path(), options);
}

std::uint32_t CrcOf(const std::string& bytes) {
    return Crc32(bytes.data(), bytes.size());
}

// A careless writer's body: only NUL, LF, CR and '=' escaped, lines of `width` characters or
// one more (an escape at the end), so lines may begin with a dot and end with a blank.
std::string Body(const std::string& bytes, std::size_t width = 128,
                 const std::string& eol = "\r\n") {
    std::string text, line;
    for (unsigned char b : bytes) {
        const auto c = static_cast<unsigned char>(b + 42);
        if (c == 0 || c == '\n' || c == '\r' || c == '=') {
            line += '=';
            line += static_cast<char>(static_cast<unsigned char>(c + 64));
        } else {
            line += static_cast<char>(c);
        }
        if (line.size() >= width) {
            text += line + eol;
            line.clear();
        }
    }
    if (!line.empty()) text += line + eol;
    return text;
}

std::string Hex(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// A whole single-part section.
std::string Section(const std::string& name, const std::string& bytes, std::size_t width = 128) {
    return "=ybegin line=" + std::to_string(width) + " size=" + std::to_string(bytes.size()) +
           " name=" + name + "\r\n" + Body(bytes, width) +
           "=yend size=" + std::to_string(bytes.size()) + " crc32=" + Hex(CrcOf(bytes)) + "\r\n";
}

// What a corpus file gives, as a careful decoder reads it.
enum class Result { kComplete, kIncomplete, kRefused, kNothing };
struct Output {
    std::uint64_t size;
    std::uint32_t crc;  // of the bytes the text holds (the good parts': their own pcrc32)
};
struct CorpusRow {
    const char* input;
    Result result;
    std::map<std::string, Output> outputs;
    const char* says;  // in the log's warning or the refusal ("": nothing to say)
};

const std::uint32_t kTestData = 0xc1af8711;  // "test data" read as yEnc
const char* const kPart41 = "90E2Sdvsmds0801dvsmds90E.part06.rar";

const std::vector<CorpusRow> kSabctools = {
    {"capabilities.yenc", Result::kNothing, {}, ""},
    {"logo_full.nntp", Result::kComplete, {{"logo-full.svg", {2184, 0}}}, ""},
    {"test_article.yenc",
     Result::kIncomplete,
     {{"sometestfile-100MB.part01.rar", {716800, 0x665839dc}}},
     "it holds part 2 of 15 alone (bytes 716801 to 1433600 of 10485760)"},
    // Its bytes do match its pcrc32 (a decode by hand agrees); it is never a whole file.
    {"test_bad_crc.yenc",
     Result::kIncomplete,
     {{"4fd5dbf1db9b34ad2835d4079003627b.r07", {768000, 0xad765df6}}},
     "it holds part 98 of 131 alone (bytes 74496001 to 75264000 of 100000000)"},
    {"test_bad_crc_end.yenc",
     Result::kIncomplete,
     {{kPart41, {384000, 0x084e170f}}},
     "its =yend pcrc32= says 00000084, but the data decoded has the CRC-32 084e170f"},
    {"test_double_ybegin.yenc",
     Result::kIncomplete,
     {{"test.bin", {0, 0}}, {"test2.bin", {9, kTestData}}},
     "a =ybegin line came before its =yend line; test.bin is incomplete"},
    {"test_empty_file.yenc", Result::kNothing, {}, ""},
    {"test_end_after_filename.yenc",
     Result::kIncomplete,
     {{"90E2Sdvsmds080", {0, 0}}},
     "the news article ended before the section's =yend line"},
    {"test_end_after_ypart.yenc",
     Result::kIncomplete,
     {{kPart41, {0, 0}}},
     "the news article ended before the section's =yend line"},
    {"test_extremely_long_crc.yenc",
     Result::kIncomplete,
     {{"test.bin", {9, kTestData}}},
     "its =yend crc32=123456789ABCDEF0123456789ABCDEF0 can't be read as a CRC-32"},
    {"test_head.yenc", Result::kNothing, {}, ""},
    {"test_huge_size.yenc", Result::kRefused, {}, "size=999999999999999999999 is not a number"},
    {"test_huge_size_1TiB.yenc",
     Result::kIncomplete,
     {{"test.bin", {9, kTestData}}},
     "its =yend line states 1099511627776 bytes, but 9 were decoded"},
    {"test_huge_size_1TiB_ypart.yenc",
     Result::kRefused,
     {},
     "its =ypart range begin=1099511627777 end=1099511627785 is reversed or lies outside the "
     "file's 9 bytes"},
    {"test_invalid_crc_chars.yenc",
     Result::kIncomplete,
     {{"test.bin", {9, kTestData}}},
     "its =yend crc32=GGGGGGGG can't be read as a CRC-32"},
    {"test_invalid_escape.yenc",
     Result::kIncomplete,
     {{"test.bin", {2, 0}}},
     "its =yend line states 10 bytes, but 2 were decoded"},
    {"test_invalid_status_code.yenc",
     Result::kIncomplete,
     {{"test.bin", {9, kTestData}}},
     "its =yend line states 100 bytes, but 9 were decoded"},
    {"test_malformed_ybegin.yenc", Result::kNothing, {}, ""},
    {"test_missing_yend.yenc",
     Result::kIncomplete,
     {{"test.bin", {89, 0}}},
     "the news article ended before the section's =yend line"},
    {"test_negative_size.yenc",
     Result::kRefused,
     {},
     "test.bin: its yEnc header is damaged: size=-1000"},
    {"test_no_name.yenc",
     Result::kRefused,
     {},
     "the yEnc section at line 3: its =ybegin line names no file"},
    {"test_non_ascii_everywhere.yenc",
     Result::kIncomplete,
     {{"\xe6\xb5\x8b\xe8\xaf\x95\xe6\x96\x87\xe4\xbb\xb6.bin", {32, 0}}},
     "its =yend line states 9 bytes, but 32 were decoded"},
    {"test_null_bytes_filename.yenc",
     Result::kIncomplete,
     {{"test file.bin", {9, kTestData}}},
     "its =yend crc32= says 00000000"},
    {"test_only_dots.yenc", Result::kNothing, {}, ""},
    {"test_only_newlines.yenc", Result::kNothing, {}, ""},
    {"test_padded_crc.yenc",
     Result::kIncomplete,
     {{"The Man In The Bowler Hat 1973.vol015+016.par2", {409600, 0x79b5066a}}},
     "it holds part 1 of 6 alone (bytes 1 to 409600 of 2434148); The Man"},
    {"test_part_exceeds_limit.yenc",
     Result::kIncomplete,
     {{"test.bin", {9, kTestData}}},
     "its =yend line states 20000000 bytes, but 9 were decoded"},
    {"test_partial.yenc",
     Result::kIncomplete,
     {{kPart41, {549, 0}}},
     "its =yend line states 384000 bytes, but 549 were decoded; its =yend pcrc32= says 084e170f"},
    {"test_regular.yenc",
     Result::kIncomplete,
     {{kPart41, {384000, 0x084e170f}}},
     "it holds part 41 alone (bytes 15360001 to 15744000 of 49152000); 90E2"},
    {"test_regular_2.yenc",
     Result::kIncomplete,
     {{"Applideck Revenue 980788779079648.z12", {384000, 0xe83e50e7}}},
     "it holds part 92 alone (bytes 34944001 to 35328000 of 104857600); Applideck"},
    {"test_special_chars.yenc",
     Result::kIncomplete,
     {{"90E2Sdvsmds0801dvsmds90E\xe9\xe9\xe9.part06.rar", {384000, 0x084e170f}}},
     "it holds part 41 alone"},
    {"test_special_utf8_chars.yenc",
     Result::kComplete,
     {{"Hi Kingdom \xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c.txt", {6, 0x31963516}}},
     ""},
    {"test_truncated_status.yenc", Result::kNothing, {}, ""},
    {"test_ypart_greater_size.yenc",
     Result::kRefused,
     {},
     "its =ypart range begin=10001 end=10009 is reversed or lies outside the file's 1000 bytes"},
    {"test_ypart_invalid_range.yenc",
     Result::kRefused,
     {},
     "its =ypart range begin=500 end=100 is reversed"},
    {"test_ypart_without_ybegin.yenc", Result::kNothing, {}, ""},
};

// Every file of the corpus's news articles gives what a careful decoder gives: the good parts
// their bytes (by their own pcrc32), and the damaged ones a warning or a refusal that says what
// is wrong, never a file presented as good.
TEST(YencCorpus, EveryArticleGivesItsExpectedResult) {
    const std::string folder = kCorpus + "/sabctools";
    ASSERT_TRUE(testing::Exists(folder)) << folder << ": the shared corpus is needed";
    std::set<std::string> listed, present;
    for (const auto& entry : fs::directory_iterator(folder))
        present.insert(entry.path().filename().string());
    for (const CorpusRow& row : kSabctools) {
        listed.insert(row.input);
        SCOPED_TRACE(row.input);
        TempDir out;
        platform::File input = testing::OpenForReading(folder + "/" + row.input);
        const Decoded got = DecodeText(input, input.Size(), out.path());
        std::map<std::string, std::uint64_t> sizes;
        for (const auto& [name, bytes] : got.files) sizes[name] = bytes.size();
        std::map<std::string, std::uint64_t> want_sizes;
        for (const auto& [name, output] : row.outputs) {
            want_sizes[name] = output.size;
            if (output.crc != 0 && got.files.count(name)) {
                EXPECT_EQ(Hex(output.crc), Hex(CrcOf(got.files.at(name)))) << name;
            }
        }
        EXPECT_EQ(want_sizes, sizes);
        EXPECT_EQ(row.result == Result::kComplete, got.complete) << got.log << got.error;
        switch (row.result) {
            case Result::kComplete:
                EXPECT_EQ(std::string::npos, got.log.find("Warning : ")) << got.log;
                EXPECT_EQ("", got.error);
                break;
            case Result::kIncomplete:
                EXPECT_NE(std::string::npos, got.log.find("Warning : ")) << got.log;
                EXPECT_NE(std::string::npos, got.log.find(row.says)) << got.log;
                EXPECT_EQ("", got.error);
                break;
            case Result::kRefused:
                EXPECT_NE(std::string::npos, got.error.find(row.says)) << got.error;
                EXPECT_NE(std::string::npos, got.error.find("its section was not decoded"));
                break;
            case Result::kNothing:
                EXPECT_EQ("File is not in uuencode format.  File not decoded.", got.message);
                break;
        }
        // Bytes that match a CRC-32 stated for them are never told as a mismatch.
        for (const auto& [name, output] : row.outputs) {
            if (output.crc != 0) {
                EXPECT_EQ(std::string::npos, got.log.find("says " + Hex(output.crc))) << got.log;
            }
        }
    }
    EXPECT_EQ(present, listed) << "every file of the corpus folder has a row";
}

TEST(YencCorpus, TheForeignYencMessageGivesTheTestText) {
    const std::string input = kCorpus + "/uudeview/foreign/plain-yenc.good.msg";
    ASSERT_TRUE(testing::Exists(input)) << input << ": the shared corpus is needed";
    TempDir out;
    platform::File file = testing::OpenForReading(input);
    const Decoded got = DecodeText(file, file.Size(), out.path());
    EXPECT_TRUE(got.complete) << got.log;
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"test.txt", ReadFile(kCorpus + "/uudeview/test.txt")}}),
              got.files);
}

// A yEnc section is found by its content among classic and base64 sections, in any order, and
// decodes the same whether its lines come whole (the bulk path) or in the reader's pieces of 80
// characters (lines longer than that, escapes cut between pieces), at any chunk size.
TEST(YencDecode, SectionsOfEveryKindInOneTextAndLinesOfAnyLength) {
    const std::string bytes = testing::RandomBytes(70001, 21);
    const std::string small = testing::SampleBytes(300);
    const std::string uu = testing::ReferenceText("classic.bin", small);
    const std::string b64 = "begin-base64 644 b64.bin\nQUJD\n====\n";
    for (std::size_t width : {128u, 61u, 79u, 80u, 81u, 200u, 1000u}) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{16384}}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", chunk " + std::to_string(chunk));
            const std::string text = "preamble\n" + b64 + Section("y.bin", bytes, width) + uu +
                                     "prose\n" + Section("y2.bin", small, width);
            const Decoded got = DecodeString(text, RunOptions{chunk});
            EXPECT_TRUE(got.complete) << got.log << got.error;
            EXPECT_EQ((std::map<std::string, std::string>{{"b64.bin", "ABC"},
                                                          {"classic.bin", small},
                                                          {"y.bin", bytes},
                                                          {"y2.bin", small}}),
                      got.files);
        }
    }
}

// Names are made safe as begin lines' names are: folders dropped, the rest kept as bytes; a
// long =ybegin line is read whole.
TEST(YencDecode, NamesKeepTheirLastPartWholeAndAsBytes) {
    const std::string long_name(200, 'n');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../escape.bin", "escape.bin"},    {"/etc/passwd", "passwd"},
        {"C:\\Users\\me\\doc.txt", "doc.txt"}, {"  padded name.txt  ", "padded name.txt"},
        {"caf\xe9.txt", "caf\xe9.txt"},        {"dir/" + long_name, long_name},
    };
    for (const auto& [stated, kept] : cases) {
        const Decoded got = DecodeString(Section(stated, "abc"));
        EXPECT_TRUE(got.complete) << stated;
        EXPECT_EQ((std::map<std::string, std::string>{{kept, "abc"}}), got.files) << stated;
    }
}

// A saved news article doubles every dot that begins a line, and ends at a line of one dot; a
// text that is not an article keeps its dots as data.
TEST(YencDecode, AnArticleUndoesItsDoubledDotsAndEndsAtALoneDot) {
    // Bytes whose lines begin with a dot (4 + 42 = '.') in the careless writer's text.
    std::string bytes;
    for (int i = 0; i < 10; ++i) bytes += std::string(1, '\x04') + std::string(127, 'a');
    bytes += '\x04';  // a last line of one dot
    const std::string section = Section("dots.bin", bytes);
    std::string stuffed;  // each line that begins with a dot gets a second one
    for (std::size_t at = 0; at < section.size();) {
        const std::size_t end = section.find('\n', at) + 1;
        const std::string line = section.substr(at, end - at);
        stuffed += (line[0] == '.' ? "." : "") + line;
        at = end;
    }
    const std::string article = "222 0 <id@host>\r\nSubject: dots\r\n\r\n" + stuffed + ".\r\n";
    Decoded got = DecodeString(article);
    EXPECT_TRUE(got.complete) << got.log;
    EXPECT_EQ((std::map<std::string, std::string>{{"dots.bin", bytes}}), got.files);

    // The same lines outside an article are data: the doubled dots stay, and the checks say so.
    got = DecodeString("Subject: dots\r\n\r\n" + stuffed);
    EXPECT_FALSE(got.complete);
    EXPECT_NE(std::string::npos, got.log.find("its =yend line states 1281 bytes, but 1292 were"))
        << got.log;

    // An article cut before =yend: its lone dot ends the section, and a second article after
    // it is read as one too.
    const std::string cut = "222 0 <a>\r\n\r\n=ybegin line=128 size=3 name=cut.bin\r\nKLM\r\n.\r\n";
    got = DecodeString(cut + "222 0 <b>\r\n\r\n" + stuffed + ".\r\n");
    EXPECT_EQ(bytes, got.files["dots.bin"]);
    EXPECT_EQ("!\"#", got.files["cut.bin"]);
    EXPECT_NE(std::string::npos,
              got.log.find("Warning : the news article ended before the section's =yend line; "
                           "cut.bin is incomplete."))
        << got.log;
}

// The checks at =yend: the sizes stated (=ybegin, =ypart, =yend) and the CRC-32 (pcrc32 of a
// part, crc32 of the whole file) against the bytes decoded; a part alone says which it is.
TEST(YencDecode, SizesAndCrcsAreCheckedAndAPartAloneIsNeverTheWholeFile) {
    const std::string bytes = "0123456789";
    const std::string body = Body(bytes);
    const std::string crc = Hex(CrcOf(bytes));
    const std::string good = "=ybegin line=128 size=10 name=f\r\n" + body;
    struct Case {
        std::string text;
        const char* says;  // nullptr: complete
    };
    const std::vector<Case> cases = {
        {good + "=yend size=10 crc32=" + crc + "\r\n", nullptr},
        {good + "=yend size=10 pcrc32=" + crc + " crc32=" + crc + "\r\n", nullptr},
        {good + "=yend size=10 crc32=" + crc.substr(0, 7) + "0\r\n",
         "its =yend crc32= says "},                                       // the last digit wrong
        {good + "=yend size=10 crc32=ffffffff" + crc + "\r\n", nullptr},  // a 64-bit print
        {good + "=yend size=11 crc32=" + crc + "\r\n",
         "its =yend line states 11 bytes, but 10 were decoded; f is incomplete."},
        {"=ybegin line=128 size=12 name=f\r\n" + body + "=yend size=10 crc32=" + crc + "\r\n",
         "its =ybegin line states 12 bytes, but 10 were decoded"},
        {good + "=yend crc32=" + crc + "\r\n", "its =yend line states no size"},
        {good, "the text ended before its =yend line"},
        {"=ybegin part=2 total=3 line=128 size=30 name=f\r\n=ypart begin=11 end=20\r\n" + body +
             "=yend size=10 part=2 pcrc32=" + crc + " crc32=00000000\r\n",
         "Warning : it holds part 2 of 3 alone (bytes 11 to 20 of 30); f is incomplete."},
        {"=ybegin part=2 total=3 line=128 size=30 name=f\r\n=ypart begin=11 end=21\r\n" + body +
             "=yend size=10 part=2 pcrc32=" + crc + "\r\n",
         "its =ypart range holds 11 bytes, but 10 were decoded"},
        {"=ybegin part=1 total=1 line=128 size=10 name=f\r\n=ypart begin=1 end=10\r\n" + body +
             "=yend size=10 part=1 pcrc32=" + crc + " crc32=" + crc + "\r\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Decoded got = DecodeString(c.text);
        ASSERT_EQ(1u, got.files.count("f"));
        EXPECT_EQ(bytes, got.files.at("f"));
        EXPECT_EQ(c.says == nullptr, got.complete) << got.log;
        if (c.says) {
            EXPECT_NE(std::string::npos, got.log.find(c.says)) << got.log;
        }
    }
}

// A header that can't be trusted gives no file at all, and the text goes on.
TEST(YencDecode, AnUntrustworthyHeaderGivesNoFileAndTheTextGoesOn) {
    const std::vector<std::string> headers = {
        "=ybegin line=128 size=18446744073709551616 name=a\r\n",
        "=ybegin line=128 size=1x name=a\r\n",
        "=ybegin part=0 line=128 size=3 name=a\r\n",
        "=ybegin part=4 total=3 line=128 size=3 name=a\r\n",
        "=ybegin line=128 size=3 name=..\r\n",
        "=ybegin line=128 size=3 name=dir/\r\n",
        "=ybegin line=128 size=3\r\n",
        "=ybegin part=1 line=128 size=3 name=a\r\n=ypart begin=0 end=3\r\n",
        "=ybegin part=1 line=128 size=3 name=a\r\n=ypart begin=1 end=4\r\n",
        "=ybegin part=1 line=128 size=3 name=a\r\n=ypart begin=1\r\n",
    };
    for (const std::string& header : headers) {
        SCOPED_TRACE(header);
        const Decoded got =
            DecodeString(header + "KLM\r\n=yend size=3\r\n" + Section("next.bin", "xyz"));
        EXPECT_EQ((std::map<std::string, std::string>{{"next.bin", "xyz"}}), got.files);
        EXPECT_NE(std::string::npos, got.error.find("; its section was not decoded")) << got.error;
        EXPECT_FALSE(got.complete);
    }
}

// Bytes enough for a text of many output blocks (a run's blocks are a sixteenth of its text),
// varied so that every block has a CRC-32 of its own.
std::string ManyBlocks(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The output's CRC-32 is summed block by block beside the writes: the stated one is checked
// against every byte, the first block's, a middle one's and those after the last write alike,
// in lines the bulk path takes and in lines too long for it.
TEST(YencDecode, TheCrcOfAnOutputOfManyBlocksCoversEveryByte) {
    const std::string bytes = ManyBlocks(std::size_t{2} << 20);
    const std::string stated = Hex(CrcOf(bytes));
    const std::size_t kNone = std::string::npos;
    for (const std::size_t width : {std::size_t{128}, std::size_t{20000}}) {
        for (const std::size_t changed :
             {kNone, std::size_t{0}, bytes.size() / 2, bytes.size() - 1}) {
            SCOPED_TRACE(std::to_string(width) + " " + std::to_string(changed));
            std::string held = bytes;
            if (changed != kNone) held[changed] ^= 0x5a;
            const Decoded got = DecodeString(
                "=ybegin line=" + std::to_string(width) + " size=" + std::to_string(held.size()) +
                " name=f\r\n" + Body(held, width) + "=yend size=" + std::to_string(held.size()) +
                " crc32=" + stated + "\r\n");
            ASSERT_EQ(1u, got.files.count("f"));
            EXPECT_TRUE(got.files.at("f") == held);
            EXPECT_EQ(changed == kNone, got.complete) << got.log;
            if (changed != kNone) {
                EXPECT_NE(std::string::npos,
                          got.log.find("its =yend crc32= says " + stated +
                                       ", but the data decoded has the CRC-32 " + Hex(CrcOf(held))))
                    << got.log;
            }
        }
    }
}

// Two parts of one file in one text, joined: each part's sum begins at its own first byte,
// although the first part's last bytes still wait in the output's block when the second begins.
TEST(YencDecode, TheSumsOfJoinedPartsInOneBlockStayApart) {
    const std::string bytes = ManyBlocks(std::size_t{3} << 20);
    const std::size_t half = bytes.size() / 2 + 1000;
    const std::string first = bytes.substr(0, half), second = bytes.substr(half);
    const std::string size = std::to_string(bytes.size());
    const auto part = [&](int number, std::size_t begin, const std::string& piece,
                          const std::string& stated) {
        return "=ybegin part=" + std::to_string(number) + " total=2 line=128 size=" + size +
               " name=f\r\n=ypart begin=" + std::to_string(begin + 1) +
               " end=" + std::to_string(begin + piece.size()) + "\r\n" + Body(piece) +
               "=yend size=" + std::to_string(piece.size()) + " part=" + std::to_string(number) +
               " pcrc32=" + Hex(CrcOf(stated)) + " crc32=" + Hex(CrcOf(bytes)) + "\r\n";
    };
    RunOptions options;
    options.join_yenc_parts = true;
    const Decoded whole =
        DecodeString(part(1, 0, first, first) + part(2, half, second, second), options);
    ASSERT_EQ(1u, whole.files.count("f"));
    EXPECT_TRUE(whole.files.at("f") == bytes);
    EXPECT_TRUE(whole.complete) << whole.log;

    // One byte of the second part damaged: that part's sum and the whole file's are wrong,
    // the first part's is not.
    std::string damaged = second;
    damaged[10] ^= 1;
    const Decoded got =
        DecodeString(part(1, 0, first, first) + part(2, half, damaged, second), options);
    EXPECT_FALSE(got.complete);
    EXPECT_NE(std::string::npos,
              got.log.find("part 2: its =yend pcrc32= says " + Hex(CrcOf(second)) +
                           ", but the data decoded has the CRC-32 " + Hex(CrcOf(damaged))))
        << got.log;
    EXPECT_EQ(std::string::npos, got.log.find("part 1:")) << got.log;
    EXPECT_NE(std::string::npos, got.log.find("its =yend crc32= says " + Hex(CrcOf(bytes))))
        << got.log;
}

// Cancel in the middle of a yEnc file, alone and in a join of parts: the output keeps the
// bytes decoded until then and is said to be incomplete.
TEST(YencDecode, CancelMidFileKeepsWhatWasDecoded) {
    const std::string bytes = ManyBlocks(std::size_t{2} << 20);
    const std::string size = std::to_string(bytes.size());
    const std::string body = Body(bytes);
    for (const bool join : {false, true}) {
        SCOPED_TRACE(join);
        const std::string text = (join ? "=ybegin part=1 total=1 line=128 size=" + size +
                                             " name=f\r\n=ypart begin=1 end=" + size + "\r\n"
                                       : "=ybegin line=128 size=" + size + " name=f\r\n") +
                                 body + "=yend size=" + size + " crc32=" + Hex(CrcOf(bytes)) +
                                 "\r\n";
        TempDir out;
        testing::MemorySource source(text);
        testing::RecordingProgress progress;
        progress.cancel_at = {3};  // before the third chunk of lines
        testing::VectorLog log;
        RunOptions options;
        options.chunk_lines = 2000;
        options.join_yenc_parts = join;
        DecodeRun run(source, text.size(), out.path(), log, progress, {}, options);
        run.RunDecode();
        EXPECT_TRUE(run.Result().cancelled);
        const std::string kept = ReadFile(out.path() + "/f");
        // Some chunks of 2000 lines, many blocks short of the whole file.
        EXPECT_GT(kept.size(), 200000u);
        EXPECT_LT(kept.size(), bytes.size() / 2);
        EXPECT_TRUE(kept == bytes.substr(0, kept.size()));
        std::string logged;
        for (const std::string& line : log.lines) logged += line + "\n";
        EXPECT_NE(std::string::npos, logged.find("decoding was cancelled")) << logged;
    }
}

}  // namespace
}  // namespace tavrel
