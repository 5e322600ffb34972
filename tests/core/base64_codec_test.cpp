// The base64 codec: every path this machine supports held byte for byte against the scalar
// reference, the stream decoder against a table of GNU uudecode's own results, and the text
// against GNU uuencode -m, GNU uudecode and Python's base64 module.
#include "codec/base64_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/line_codec.h"
#include "supported_paths.h"
#include "test_files.h"

namespace tavrel {
namespace {

using testing::ReadFile;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

std::string RandomText(std::size_t size, unsigned seed) {
    return testing::RandomBytes(size, seed);
}

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The body lines as the line reference writes them, one EncodeBase64Line a line.
std::string ReferenceBody(const std::string& data) {
    std::string text;
    for (std::size_t at = 0; at < data.size(); at += kBase64BlockBytes) {
        char line[kBase64LineBytes];
        const std::size_t n = std::min(kBase64BlockBytes, data.size() - at);
        text.append(line, EncodeBase64Line(Bytes(data) + at, n, line));
    }
    return text;
}

struct Bulk {
    Base64LinesDone done;
    std::string bytes;
};

// A bulk decode of a copy of the text that starts `offset` bytes into its buffer and ends where
// the buffer ends, into an output of exactly the room the contract asks for (so that a
// sanitizer build sees any stray access), filled beforehand so that a write past the bytes
// reported shows.
Bulk DecodeBulk(const Base64Codec& codec, std::string_view text, std::size_t max_lines,
                std::size_t offset = 0) {
    std::vector<char> src(offset + text.size(), '\0');
    std::copy(text.begin(), text.end(), src.begin() + static_cast<std::ptrdiff_t>(offset));
    std::vector<unsigned char> dst(3 * (text.size() / 4), 0xA5);
    Bulk result;
    result.done = codec.decode_lines(src.data() + offset, text.size(), max_lines, dst.data());
    EXPECT_LE(result.done.written, dst.size());
    result.bytes.assign(reinterpret_cast<const char*>(dst.data()),
                        std::min(result.done.written, dst.size()));
    // Nothing past the bytes reported is written.
    EXPECT_EQ(
        std::count(dst.begin() + static_cast<std::ptrdiff_t>(result.bytes.size()), dst.end(), 0xA5),
        static_cast<std::ptrdiff_t>(dst.size() - result.bytes.size()))
        << codec.name;
    return result;
}

void ExpectSameBulk(const Bulk& got, const Bulk& want, const std::string& what) {
    EXPECT_EQ(got.done.lines, want.done.lines) << what;
    EXPECT_EQ(got.done.consumed, want.done.consumed) << what;
    EXPECT_EQ(got.done.written, want.done.written) << what;
    EXPECT_EQ(got.bytes, want.bytes) << what;
}

// What a section's lines decode to.
struct Section {
    std::string bytes;
    bool complete = false;       // met its "===="
    bool bad = false;            // ended at a character that is not base64 there
    std::size_t bad_line = 0;    // which line, counting from 0
    std::size_t bad_at = 0;      // and where in it
    std::size_t dropped = 0;     // characters of an unfinished group at "===="
    std::size_t bulk_lines = 0;  // lines the bulk path took

    bool operator==(const Section& o) const {
        return bytes == o.bytes && complete == o.complete && bad == o.bad &&
               bad_line == o.bad_line && bad_at == o.bad_at && dropped == o.dropped;
    }
};

std::ostream& operator<<(std::ostream& os, const Section& s) {
    return os << "{" << ::testing::PrintToString(s.bytes) << (s.complete ? ", complete" : "")
              << (s.bad ? ", bad at line " + std::to_string(s.bad_line) + " place " +
                              std::to_string(s.bad_at)
                        : "")
              << ", dropped " << s.dropped << "}";
}

// A section's body (the lines after its begin line, "====" included) decoded as a decode run
// decodes it: while the stream is aligned, the bulk path takes what it can of the reader's
// window of `window` characters (0: never); every other line goes through the decoder, as the
// reader hands it over (ended by "\n", "\r\n" or a carriage return alone).
Section DecodeSection(const Base64Codec* codec, std::string_view text, std::size_t window) {
    Section section;
    Base64Decoder decoder;
    std::size_t pos = 0;
    std::size_t line_number = 0;
    while (pos < text.size()) {
        if (codec != nullptr && window > 0 && decoder.Aligned()) {
            const Bulk bulk =
                DecodeBulk(*codec, text.substr(pos, std::min(window, text.size() - pos)), SIZE_MAX);
            section.bytes += bulk.bytes;
            section.bulk_lines += bulk.done.lines;
            line_number += bulk.done.lines;
            pos += bulk.done.consumed;
            if (bulk.done.lines > 0) continue;
        }
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        std::size_t next = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++next;
        const std::string line(text.substr(pos, end - pos));
        if (IsBase64EndLine(line)) {
            section.dropped = decoder.Finish();
            section.complete = true;
            return section;
        }
        std::vector<unsigned char> out(3 * (line.size() / 4 + 1));
        const Base64Decoder::LineResult r = decoder.DecodeLine(line, out.data());
        section.bytes.append(reinterpret_cast<const char*>(out.data()), r.written);
        if (r.bad) {
            section.bad = true;
            section.bad_line = line_number;
            section.bad_at = r.bad_at;
            return section;
        }
        ++line_number;
        pos = next;
    }
    return section;
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// Rewraps base64 lines into lines of random lengths (at least 4, so that each line finishes a
// group: GNU uudecode fails on a line that gives no byte), none a multiple of 4 on purpose.
std::string Rewrap(const std::string& body, unsigned seed) {
    std::string flat;
    for (char c : body) {
        if (c != '\n') flat += c;
    }
    std::mt19937 gen(seed);
    std::string text;
    for (std::size_t at = 0; at < flat.size();) {
        const std::size_t n = std::min<std::size_t>(4 + gen() % 90, flat.size() - at);
        text += flat.substr(at, n) + "\n";
        at += n;
    }
    return text;
}

// --- every path against the reference ----------------------------------------------------

class Base64PathTest : public ::testing::TestWithParam<std::string> {
  protected:
    const Base64Codec& codec() const { return *FindBase64Codec(GetParam()); }
};

TEST_P(Base64PathTest, EncodesEveryLengthAtEveryOffsetAsTheReference) {
    // 0..200 bytes at 8 offsets, and around the runs' chunk of 16384 lines.
    const std::string pool = RandomText(16385 * kBase64BlockBytes + 8, 1);
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 200; ++n) sizes.push_back(n);
    for (std::size_t blocks : {16383, 16384, 16385}) sizes.push_back(blocks * kBase64BlockBytes);
    constexpr std::size_t kGuard = 64;
    for (const std::size_t size : sizes) {
        for (std::size_t offset = 0; offset < (size <= 200 ? 8u : 1u); ++offset) {
            // The input ends where its buffer ends.
            const std::string src = pool.substr(0, offset + size);
            const std::string data = src.substr(offset);
            std::vector<char> dst(Base64BodySize(size) + kGuard, '\xA5');
            const std::size_t written =
                EncodeBase64Body(codec(), Bytes(src) + offset, size, dst.data());
            ASSERT_EQ(written, Base64BodySize(size)) << size << " bytes";
            ASSERT_EQ(std::string(dst.data(), written), ReferenceBody(data))
                << size << " bytes at offset " << offset;
            ASSERT_EQ(static_cast<std::size_t>(std::count(dst.end() - kGuard, dst.end(), '\xA5')),
                      kGuard)
                << "written past the end, " << size << " bytes";
        }
    }
}

TEST_P(Base64PathTest, EncodesEveryByteValueInEveryPosition) {
    // 256 blocks; block j holds (j + 7p) mod 256 at position p.
    std::string data(256 * kBase64BlockBytes, '\0');
    for (std::size_t j = 0; j < 256; ++j) {
        for (std::size_t p = 0; p < kBase64BlockBytes; ++p) {
            data[j * kBase64BlockBytes + p] = static_cast<char>(j + 7 * p);
        }
    }
    std::string text(256 * kBase64LineBytes, '\0');
    codec().encode_blocks(Bytes(data), 256, text.data());
    EXPECT_EQ(text, ReferenceBody(data));
}

TEST_P(Base64PathTest, DecodesEveryCharacterInEveryPlace) {
    // Line j holds the alphabet's character (j + 5i) mod 64 at place i: each of the 64 in each
    // place of a full line and of a 76-character one; LF and CR LF ends.
    for (const std::size_t chars : {std::size_t{60}, std::size_t{76}}) {
        std::vector<std::string> lines;
        for (std::size_t j = 0; j < 64; ++j) {
            std::string line;
            for (std::size_t i = 0; i < chars; ++i) {
                line +=
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(j + 5 * i) %
                                                                                       64];
            }
            lines.push_back(line);
        }
        for (const std::string end : {"\n", "\r\n"}) {
            const std::string text = Lines(lines, end);
            const Bulk got = DecodeBulk(codec(), text, SIZE_MAX);
            EXPECT_EQ(got.done.lines, 64u);
            EXPECT_EQ(got.done.consumed, text.size());
            ExpectSameBulk(got, DecodeBulk(ScalarBase64Codec(), text, SIZE_MAX),
                           std::to_string(chars) + " characters");
            // The reference's own bytes, checked once against the encoder: they re-encode to
            // the same text.
            if (GetParam() == "scalar" && chars == 60) {
                EXPECT_EQ(ReferenceBody(got.bytes), Lines(lines));
            }
        }
    }
}

// A character outside the alphabet, or '=', anywhere in a line stops the bulk decode before
// that line; the lines before it are decoded. Each text: two good lines, the line under test,
// one more good line.
TEST_P(Base64PathTest, StopsBeforeALineWithAnyOtherCharacterInAnyPlace) {
    const std::string data = RandomText(4 * 57, 2);
    for (const std::size_t chars : {std::size_t{60}, std::size_t{76}}) {
        // Lines of `chars` characters: the data encoded and re-cut.
        std::string flat = ReferenceBody(data);
        flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
        std::vector<std::string> good;
        for (std::size_t i = 0; i < 3; ++i) good.push_back(flat.substr(i * chars, chars));
        const std::string want_bytes =
            DecodeBulk(ScalarBase64Codec(), good[0] + "\n" + good[1] + "\n", SIZE_MAX).bytes;
        ASSERT_EQ(want_bytes.size(), 2 * chars / 4 * 3);
        for (int code = 0; code < 256; ++code) {
            if (std::isalnum(code) || code == '+' || code == '/') continue;
            for (std::size_t place = 0; place < chars; ++place) {
                std::string bad = good[2];
                bad[place] = static_cast<char>(code);
                for (const std::string end : {"\n", "\r\n"}) {
                    const std::string text =
                        good[0] + end + good[1] + end + bad + end + good[0] + end;
                    const Bulk got = DecodeBulk(codec(), text, SIZE_MAX);
                    const std::string what = "code " + std::to_string(code) + " at " +
                                             std::to_string(place) + " of " + std::to_string(chars);
                    ExpectSameBulk(got, DecodeBulk(ScalarBase64Codec(), text, SIZE_MAX), what);
                    // A line feed splits the line; what comes before it may be a line of its own.
                    if (code == '\n') continue;
                    ASSERT_EQ(got.done.lines, 2u) << what;
                    ASSERT_EQ(got.done.consumed, 2 * (chars + end.size())) << what;
                    ASSERT_EQ(got.bytes, want_bytes) << what;
                }
            }
        }
    }
}

TEST_P(Base64PathTest, DecodesLinesOfEveryLengthAtEveryOffsetAsTheReference) {
    // A full line, a line of 0..200 characters, a full line; LF and CR LF; 16 offsets. Lines
    // of a positive multiple of 4 are taken, the others stop the decode.
    const std::string flat = [] {
        std::string body = ReferenceBody(RandomText(400, 3));
        body.erase(std::remove(body.begin(), body.end(), '\n'), body.end());
        return body;
    }();
    const std::string full = flat.substr(0, 60);
    for (std::size_t chars = 0; chars <= 200; ++chars) {
        for (const std::string end : {"\n", "\r\n"}) {
            const std::string text = full + end + flat.substr(60, chars) + end + full + end;
            const bool taken = chars > 0 && chars % 4 == 0;
            for (std::size_t offset = 0; offset < 16; ++offset) {
                const Bulk got = DecodeBulk(codec(), text, SIZE_MAX, offset);
                const std::string what =
                    std::to_string(chars) + " characters, offset " + std::to_string(offset);
                ASSERT_EQ(got.done.lines, taken ? 3u : 1u) << what;
                ExpectSameBulk(got, DecodeBulk(ScalarBase64Codec(), text, SIZE_MAX), what);
            }
        }
    }
}

struct ShapeCase {
    const char* name;
    std::string line;   // the second line, its end included
    std::size_t lines;  // lines taken of: a full line, this one, a full line
};

TEST_P(Base64PathTest, TakesOnlyStandardLineShapes) {
    const std::string full = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJz";
    ASSERT_EQ(full.size(), kBase64LineChars);
    const ShapeCase cases[] = {
        {"full", full + "\n", 3},
        {"full, CR LF", full + "\r\n", 3},
        {"76 characters", full + full.substr(0, 16) + "\n", 3},
        {"4 characters", "QUJD\n", 3},
        {"blank", "\n", 1},
        {"blank, CR LF", "\r\n", 1},
        {"59 characters", full.substr(0, 59) + "\n", 1},
        {"61 characters", full + "Q\n", 1},
        {"padded group", full.substr(0, 56) + "QQ==\n", 1},
        {"padding in mid-line", "QQ==" + full.substr(0, 56) + "\n", 1},
        {"end line", "====\n", 1},
        {"carriage return alone ends it", full + "\r" + full + "\n", 1},
        {"LF CR", full + "\n\r", 2},
        {"CR CR LF", full + "\r\r\n", 1},
        {"a blank before the end", full.substr(0, 59) + " \n", 1},
        // Short lines whose ends fall where a full line's would: a line feed 60 characters after
        // the first one's start, and a carriage return and line feed there.
        {"short lines in a full frame",
         "QUJD\n" + full.substr(0, 24) + "\r\n" + full.substr(24, 24) + "\n" + "QUJD\n", 6},
        {"short lines in a full CR LF frame",
         "QUJD\n" + full.substr(0, 24) + "\n" + full.substr(24, 24) + "\r\n" + "QUJD\r\n", 6},
    };
    for (const ShapeCase& c : cases) {
        const std::string text = full + "\n" + c.line + full + "\n";
        const Bulk got = DecodeBulk(codec(), text, SIZE_MAX);
        EXPECT_EQ(got.done.lines, c.lines) << c.name;
        ExpectSameBulk(got, DecodeBulk(ScalarBase64Codec(), text, SIZE_MAX), c.name);
    }
}

TEST_P(Base64PathTest, TakesOnlyLinesWhollyInsideTheBuffer) {
    // Mixed lengths and ends; the text cut at every point. A line counts when its end is inside.
    const std::string flat = [] {
        std::string body = ReferenceBody(RandomText(300, 4));
        body.erase(std::remove(body.begin(), body.end(), '\n'), body.end());
        return body;
    }();
    const std::vector<std::size_t> lengths = {60, 76, 4, 60, 64, 60, 8};
    const std::vector<std::string> ends = {"\n", "\r\n", "\n", "\r\n", "\n", "\n", "\r\n"};
    std::string text;
    std::vector<std::size_t> line_ends;
    std::size_t used = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        text += flat.substr(used, lengths[i]) + ends[i];
        used += lengths[i];
        line_ends.push_back(text.size());
    }
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::size_t whole = 0;
        while (whole < line_ends.size() && line_ends[whole] <= cut) ++whole;
        const Bulk got = DecodeBulk(codec(), std::string_view(text).substr(0, cut), SIZE_MAX);
        ASSERT_EQ(got.done.lines, whole) << "cut at " << cut;
        ASSERT_EQ(got.done.consumed, whole ? line_ends[whole - 1] : 0) << "cut at " << cut;
        ExpectSameBulk(
            got, DecodeBulk(ScalarBase64Codec(), std::string_view(text).substr(0, cut), SIZE_MAX),
            "cut at " + std::to_string(cut));
    }
}

TEST_P(Base64PathTest, StopsAtMaxLines) {
    const std::string data = RandomText(40 * kBase64BlockBytes, 5);
    const std::string text = ReferenceBody(data);
    for (std::size_t most = 0; most <= 41; ++most) {
        const std::size_t want = std::min<std::size_t>(most, 40);
        const Bulk got = DecodeBulk(codec(), text, most);
        ASSERT_EQ(got.done.lines, want) << "at most " << most;
        ASSERT_EQ(got.done.consumed, want * kBase64LineBytes);
        ASSERT_EQ(got.bytes, data.substr(0, want * kBase64BlockBytes));
    }
}

// A section as the decode run reads it, through reader windows of every size from 1 to 254
// characters: the same bytes, and the same end, as the decoder alone gives line by line.
TEST_P(Base64PathTest, DecodesASectionThroughEveryWindowSize) {
    const std::string data = RandomText(1000, 6);
    const std::string body = ReferenceBody(data);
    const std::string texts[] = {
        body + "====\n",
        // Full lines, groups split across lines (ten lines' characters rewrapped), a padded
        // group in mid-text, CR LF ends, a 76-character line, then full lines again.
        body.substr(0, 5 * 61) + Rewrap(body.substr(5 * 61, 10 * 61), 7) + "QQ==\r\n" +
            body.substr(0, 60) + body.substr(61, 16) + "\nQUI=QUJD\r\n" + body + "====\r\n",
        // A bad character after a run of full lines.
        body.substr(0, 8 * 61) + "QUJD*QUJD\n" + body.substr(0, 61) + "====\n",
        // No end line.
        body,
    };
    for (const std::string& text : texts) {
        const Section want = DecodeSection(nullptr, text, 0);
        for (std::size_t window = 1; window <= 254; ++window) {
            const Section got = DecodeSection(&codec(), text, window);
            ASSERT_EQ(got, want) << "window " << window;
        }
        // A window of the whole text takes every run of standard lines in bulk.
        EXPECT_GT(DecodeSection(&codec(), text, text.size()).bulk_lines, 4u);
    }
    const Section whole = DecodeSection(nullptr, texts[0], 0);
    EXPECT_EQ(whole.bytes, data);
    EXPECT_TRUE(whole.complete);
    const Section mixed = DecodeSection(nullptr, texts[1], 0);
    EXPECT_EQ(mixed.bytes, data.substr(0, 15 * 45) + "A" + data.substr(0, 57) + "ABABC" + data);
    EXPECT_TRUE(mixed.complete);
    EXPECT_EQ(DecodeSection(nullptr, texts[2], 0).bytes, data.substr(0, 8 * 45) + "ABC");
    EXPECT_TRUE(DecodeSection(nullptr, texts[2], 0).bad);
    EXPECT_FALSE(DecodeSection(nullptr, texts[3], 0).complete);
}

TEST_P(Base64PathTest, RoundTripsEverySize) {
    for (std::size_t size = 0; size <= 2000; size += 7) {
        const std::string data = RandomText(size, static_cast<unsigned>(size));
        std::string text(Base64BodySize(size), '\0');
        EncodeBase64Body(codec(), Bytes(data), size, text.data());
        const Section got = DecodeSection(&codec(), text + "====\n", text.size() + 5);
        ASSERT_EQ(got.bytes, data) << size << " bytes";
        ASSERT_TRUE(got.complete);
        ASSERT_EQ(got.dropped, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(SupportedPaths, Base64PathTest, ::testing::ValuesIn(SupportedPathNames()),
                         PathTestName);

// --- the stream decoder --------------------------------------------------------------------

struct StreamCase {
    std::vector<std::string> lines;  // the section's body, without its "===="
    std::string bytes;
    int bad_line = -1;  // -1: no bad character
    std::size_t bad_at = 0;
    std::size_t dropped = 0;
    bool gnu = true;  // GNU uudecode decodes it to the same bytes, without an error
};

// What GNU uudecode does with each was found by running it; "gnu = false" marks the texts it
// refuses: a character outside the alphabet (it then keeps nothing of that line), and a line
// that gives no byte (it reports a failed write).
const StreamCase kStreamCases[] = {
    {{"QUJD"}, "ABC"},
    {{"QU", "JD"}, "ABC", -1, 0, 0, false},
    {{"QUJDQU", "JD"}, "ABCABC"},
    {{"QUJDQUJDQ", "UJD"}, "ABCABCABC"},
    {{"QQ==QUJD"}, "AABC"},
    {{"QUI=QUJD"}, "ABABC"},
    {{"QUJDQQ", "==QUJD"}, "ABCAABC"},
    {{"QUJDQQ=", "=QUJD"}, "ABCAABC"},
    {{"QUJDQU=", "="}, "ABCA"},
    {{"QR=="}, "A"},
    {{"QUJDQ"}, "ABC", -1, 0, 1},
    {{"QUJDQU"}, "ABC", -1, 0, 2},
    {{"QUJDQUI"}, "ABC", -1, 0, 3},
    {{"QUJDQU="}, "ABC", -1, 0, 3},
    {{"QUJD", "", "QUJD"}, "ABCABC", -1, 0, 0, false},
    {{}, ""},
    {{"QQ=A"}, "", 0, 3, 0, false},
    {{"QUJDQ==="}, "ABC", 0, 5, 0, false},
    {{"QUJD=QUJD"}, "ABC", 0, 4, 0, false},
    {{"QUI==QUJD"}, "AB", 0, 4, 0, false},
    {{"="}, "", 0, 0, 0, false},
    {{"QUJDQ=="}, "ABC", 0, 5, 0, false},
    {{"QUJD", "Q", "=QUJD"}, "ABC", 2, 0, 0, false},
    {{"QUJD*QUJD"}, "ABC", 0, 4, 0, false},
    {{"QUJD QUJD"}, "ABC", 0, 4, 0, false},
    {{"QUJD\tQUJD"}, "ABC", 0, 4, 0, false},
    {{"QUJDQU-JD"}, "ABC", 0, 6, 0, false},
    {{"QUJD", "QUJD_"}, "ABCABC", 1, 4, 0, false},
    {{"QUJD", " ===="}, "ABC", 1, 0, 0, false},
    {{"QUJD", "===="}, "ABC", -1, 0, 0, false},  // ends at its first line "===="
};

TEST(Base64Decoder, DecodesTheStreamAsGnuUudecodeDoes) {
    const bool have_gnu = testing::HaveCommand("uudecode");
    for (const StreamCase& c : kStreamCases) {
        const std::string text = Lines(c.lines) + "====\n";
        const std::string what = ::testing::PrintToString(c.lines);
        Section want;
        want.bytes = c.bytes;
        want.bad = c.bad_line >= 0;
        want.complete = !want.bad;
        want.bad_line = want.bad ? static_cast<std::size_t>(c.bad_line) : 0;
        want.bad_at = c.bad_at;
        want.dropped = c.dropped;
        EXPECT_EQ(DecodeSection(nullptr, text, 0), want) << what;
        // Every path, and CR LF line ends, give the same.
        for (const std::string& name : SupportedPathNames()) {
            EXPECT_EQ(DecodeSection(FindBase64Codec(name), text, text.size()), want)
                << what << " " << name;
            EXPECT_EQ(DecodeSection(FindBase64Codec(name), Lines(c.lines, "\r\n") + "====\r\n",
                                    text.size()),
                      want)
                << what << " CR LF " << name;
        }
        if (!c.gnu || !have_gnu) continue;
        TempDir dir;
        WriteFile(dir / "in", "begin-base64 644 out\n" + text);
        const auto gnu = RunCommand("uudecode -o " + ShellQuote(dir / "out") + " " +
                                    ShellQuote(dir / "in") + " 2>&1");
        EXPECT_EQ(gnu.status, 0) << what << ": " << gnu.out;
        EXPECT_EQ(ReadFile(dir / "out"), c.bytes) << what;
    }
}

TEST(Base64Decoder, KeepsItsStateAtABadCharacterAndResetsAtFinish) {
    Base64Decoder decoder;
    unsigned char out[16];
    EXPECT_TRUE(decoder.Aligned());
    EXPECT_EQ(decoder.DecodeLine("QUJDQU", out).written, 3u);
    EXPECT_FALSE(decoder.Aligned());
    const Base64Decoder::LineResult bad = decoder.DecodeLine("J*", out);
    EXPECT_TRUE(bad.bad);
    EXPECT_EQ(bad.bad_at, 1u);
    EXPECT_EQ(bad.written, 0u);
    // "QUJ" is pending: a "D" finishes the group.
    const Base64Decoder::LineResult more = decoder.DecodeLine("D", out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), more.written), "ABC");
    EXPECT_TRUE(decoder.Aligned());
    EXPECT_EQ(decoder.DecodeLine("QQ", out).written, 0u);
    EXPECT_EQ(decoder.Finish(), 2u);
    EXPECT_TRUE(decoder.Aligned());
    EXPECT_EQ(decoder.DecodeLine("QQ==", out).written, 1u);
}

TEST(Base64Format, EndLineIsExactlyFourPaddingCharacters) {
    EXPECT_TRUE(IsBase64EndLine("===="));
    for (const char* other : {"", "=", "==", "===", "=====", "==== ", " ====", "====\r", "QQ=="}) {
        EXPECT_FALSE(IsBase64EndLine(other)) << other;
    }
    EXPECT_EQ(kBase64EndLineText, std::string(kBase64EndLine) + "\n");
}

TEST(Base64Format, EncodesShortLinesWithPadding) {
    const struct {
        std::string data, line;
    } cases[] = {
        {"A", "QQ==\n"},
        {"AB", "QUI=\n"},
        {"ABC", "QUJD\n"},
        {std::string("\0\0\0\xFF\xFF\xFF\xFB\xEF", 8), "AAAA////++8=\n"},
    };
    for (const auto& c : cases) {
        char out[kBase64LineBytes];
        EXPECT_EQ(std::string(out, EncodeBase64Line(Bytes(c.data), c.data.size(), out)), c.line);
    }
    for (std::uint64_t size : {0ull, 1ull, 44ull, 45ull, 46ull, 90ull, 1ull << 33}) {
        const std::uint64_t rest = size % 45;
        EXPECT_EQ(Base64BodySize(size), size / 45 * 61 + (rest ? (rest + 2) / 3 * 4 + 1 : 0));
    }
}

TEST(Base64CodecChoice, HasThePathsOfTheLineCodec) {
    ASSERT_EQ(AllBase64Codecs().size(), AllLineCodecs().size());
    for (std::size_t i = 0; i < AllBase64Codecs().size(); ++i) {
        const Base64Codec* codec = AllBase64Codecs()[i];
        EXPECT_STREQ(codec->name, AllLineCodecs()[i]->name);
        EXPECT_EQ(codec->supported(), AllLineCodecs()[i]->supported());
        EXPECT_EQ(FindBase64Codec(codec->name), codec->supported() ? codec : nullptr);
    }
    EXPECT_EQ(AllBase64Codecs().front(), &ScalarBase64Codec());
    EXPECT_STREQ(ActiveBase64Codec().name, ActiveLineCodec().name);
}

// --- against the peers ---------------------------------------------------------------------

// The sizes the peer tests run: 0..200 bytes and 3 MiB plus a short last line.
std::vector<std::size_t> PeerSizes() {
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 200; ++n) sizes.push_back(n);
    sizes.push_back((std::size_t{3} << 20) + 7);
    return sizes;
}

// Every size's data, GNU's text of it, and that text rewrapped into lines of other lengths
// (which GNU uudecode decodes too), made once for the suite by one shell loop each.
class Base64PeerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!testing::HaveCommand("uuencode") || !testing::HaveCommand("uudecode")) return;
        dir_ = new TempDir;
        for (const std::size_t size : PeerSizes()) {
            WriteFile(Path("d", size), RandomText(size, 100 + static_cast<unsigned>(size)));
        }
        const std::string sizes = [] {
            std::string list;
            for (const std::size_t size : PeerSizes()) list += " " + std::to_string(size);
            return list;
        }();
        made_ = RunCommand("cd " + ShellQuote(dir_->path()) + " && for s in" + sizes +
                           "; do uuencode -m d$s name > g$s || echo \"uuencode $s failed\"; done")
                    .out;
        for (const std::size_t size : PeerSizes()) {
            const std::string body = Body(size);
            WriteFile(Path("w", size), "begin-base64 600 r\n" +
                                           Rewrap(body.substr(0, body.size() - 5), 9) + "====\n");
        }
        made_ += RunCommand("cd " + ShellQuote(dir_->path()) + " && for s in" + sizes +
                            "; do uudecode -o r$s w$s 2>&1 || echo \"uudecode $s failed\"; done")
                     .out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "GNU sharutils is not installed";
        ASSERT_EQ(made_, "");
    }

    static std::string Path(const char* kind, std::size_t size) {
        return *dir_ / (kind + std::to_string(size));
    }
    static std::string Data(std::size_t size) { return ReadFile(Path("d", size)); }
    static std::string Gnu(std::size_t size) { return ReadFile(Path("g", size)); }
    // GNU's text without its begin line.
    static std::string Body(std::size_t size) {
        const std::string gnu = Gnu(size);
        return gnu.substr(gnu.find('\n') + 1);
    }
    static std::string Rewrapped(std::size_t size) {
        const std::string text = ReadFile(Path("w", size));
        return text.substr(text.find('\n') + 1);
    }

    static TempDir* dir_;
    static std::string made_;  // what the shell loops said: empty when all went well
};

TempDir* Base64PeerTest::dir_ = nullptr;
std::string Base64PeerTest::made_;

TEST_F(Base64PeerTest, EncodesAsGnuUuencodeDoes) {
    for (const std::size_t size : PeerSizes()) {
        const std::string data = Data(size);
        const std::string gnu = Gnu(size);
        for (const std::string& name : SupportedPathNames()) {
            std::string body(Base64BodySize(size), '\0');
            EncodeBase64Body(*FindBase64Codec(name), Bytes(data), size, body.data());
            ASSERT_EQ("begin-base64 644 name\n" + body + std::string(kBase64EndLineText), gnu)
                << size << " bytes, " << name;
        }
    }
}

TEST_F(Base64PeerTest, DecodesWhatGnuAndPythonWrite) {
    const bool have_python = testing::HaveCommand("python3");
    for (const std::size_t size : PeerSizes()) {
        const std::string data = Data(size);
        ASSERT_EQ(ReadFile(Path("r", size)), data) << "GNU's decode of the rewrapped text";
        // GNU's lines, the same with CR LF ends (GNU refuses those), and rewrapped.
        const std::string body = Body(size);
        std::string crlf;
        for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        const std::string rewrapped = Rewrapped(size);
        for (const std::string& name : SupportedPathNames()) {
            const Base64Codec* codec = FindBase64Codec(name);
            for (const std::string_view text :
                 {std::string_view(body), std::string_view(crlf), std::string_view(rewrapped)}) {
                const Section got = DecodeSection(codec, text, 4096);
                ASSERT_EQ(got.bytes, data) << size << " bytes, " << name;
                ASSERT_TRUE(got.complete && got.dropped == 0) << size << " bytes, " << name;
            }
        }
    }
    if (!have_python) GTEST_SKIP() << "python3 is not installed";
    // Python's encoder writes 76-character lines (p<size>); its strict decoder reads what every
    // path writes (o<size>.<path>). One Python process does it all and names what differs.
    const std::vector<std::size_t> sizes = {0, 1, 56, 57, 58, PeerSizes().back()};
    std::string args;
    for (const std::size_t size : sizes) {
        const std::string data = Data(size);
        for (const std::string& name : SupportedPathNames()) {
            std::string ours(Base64BodySize(size), '\0');
            EncodeBase64Body(*FindBase64Codec(name), Bytes(data), size, ours.data());
            WriteFile(Path("o", size) + "." + name, ours);
            args += " " + std::to_string(size) + "." + name;
        }
    }
    const std::string script =
        "import base64, binascii, sys\n"
        "for arg in sys.argv[1:]:\n"
        "    size = arg.split('.')[0]\n"
        "    data = open('d' + size, 'rb').read()\n"
        "    open('p' + size, 'wb').write(base64.encodebytes(data))\n"
        "    lines = open('o' + arg, 'rb').read().split(b'\\n')[:-1]\n"
        "    back = b''.join(binascii.a2b_base64(l, strict_mode=True) for l in lines)\n"
        "    if back != data: print('differs: ' + arg)\n";
    WriteFile(*dir_ / "peer.py", script);
    const auto python =
        RunCommand("cd " + ShellQuote(dir_->path()) + " && python3 peer.py" + args + " 2>&1");
    ASSERT_EQ(python.status, 0) << python.out;
    EXPECT_EQ(python.out, "");
    for (const std::size_t size : sizes) {
        const std::string text = ReadFile(Path("p", size)) + "====\n";
        for (const std::string& name : SupportedPathNames()) {
            const Section got = DecodeSection(FindBase64Codec(name), text, 4096);
            EXPECT_EQ(got.bytes, Data(size)) << size << " bytes from Python, " << name;
            EXPECT_TRUE(got.complete);
        }
    }
}

TEST(Base64Corpus, DecodesTheSharedCorpusTexts) {
    const std::string corpus = TAVREL_CORPUS_DIR;
    ASSERT_TRUE(testing::Exists(corpus + "/busybox/foxdog.b64"))
        << corpus << ": the shared corpus is needed";
    // A begin-base64 section, and the body of a MIME part (76-character lines).
    const std::string foxdog = ReadFile(corpus + "/busybox/foxdog.b64");
    const std::string mime = ReadFile(corpus + "/uudeview/foreign/mime-base64.good.msg");
    const std::size_t part = mime.find("\n\n", mime.find("Base64")) + 2;
    const struct {
        std::string body, expected;
    } cases[] = {
        {foxdog.substr(foxdog.find('\n') + 1), ReadFile(corpus + "/busybox/foxdog.bin")},
        {mime.substr(part, mime.find("\n\n", part) + 1 - part) + "====\n",
         ReadFile(corpus + "/uudeview/test.txt")},
    };
    for (const auto& c : cases) {
        for (const std::string& name : SupportedPathNames()) {
            const Section got = DecodeSection(FindBase64Codec(name), c.body, 4096);
            EXPECT_EQ(got.bytes, c.expected) << name;
            EXPECT_TRUE(got.complete) << name;
        }
    }
}

}  // namespace
}  // namespace tavrel
