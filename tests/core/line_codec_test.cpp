// Every bulk line path that this machine supports, held byte for byte against the group
// reference (EncodeBodyLine, DecodeBodyLine) and the scalar path.
#include "codec/line_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "codec/uu_format.h"
#include "supported_paths.h"

namespace tavrel {
namespace {

std::vector<unsigned char> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(gen());
    return bytes;
}

// 256 blocks in which block j holds (j + 7p) mod 256 at position p: every byte value meets
// every position once, beside ever different neighbours.
std::vector<unsigned char> EveryValueEveryPosition() {
    std::vector<unsigned char> bytes(256 * kBlockBytes);
    for (std::size_t j = 0; j < 256; ++j) {
        for (std::size_t p = 0; p < kBlockBytes; ++p) {
            bytes[j * kBlockBytes + p] = static_cast<unsigned char>(j + 7 * p);
        }
    }
    return bytes;
}

// The full body line of each block, as the group reference writes it, without its line end.
std::vector<std::string> ReferenceLines(const std::vector<unsigned char>& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at + kBlockBytes <= bytes.size(); at += kBlockBytes) {
        char line[kBodyLineBytes];
        EncodeBodyLine(bytes.data() + at, kBlockBytes, line);
        lines.emplace_back(line, kBodyLineBytes - 1);
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
    return text;
}

struct Decoded {
    std::size_t lines = 0;
    std::size_t consumed = 0;
    std::vector<unsigned char> bytes;
};

// Runs a decode on a copy of the text in a buffer of exactly its size, and an output of exactly
// the room that max_lines and the text allow, so that a sanitizer build sees any stray access.
Decoded Decode(const LineCodec& codec, std::string_view text, std::size_t max_lines) {
    const std::vector<char> src(text.begin(), text.end());
    const std::size_t room = std::min(max_lines, text.size() / (kBodyLineBytes) + 1);
    std::vector<unsigned char> dst(room * kBlockBytes);
    Decoded result;
    result.lines =
        codec.decode_lines(src.data(), src.size(), max_lines, dst.data(), &result.consumed);
    dst.resize(std::min(dst.size(), result.lines * kBlockBytes));
    result.bytes = std::move(dst);
    return result;
}

// What the group reference makes of the first `count` lines of the text.
std::vector<unsigned char> ReferenceBytes(const std::vector<std::string>& lines,
                                          std::size_t count) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char out[63];
        EXPECT_EQ(DecodeBodyLine(lines[i], out), 45) << "line " << i;
        bytes.insert(bytes.end(), out, out + kBlockBytes);
    }
    return bytes;
}

class LineCodecTest : public ::testing::TestWithParam<std::string> {
  protected:
    const LineCodec& codec() const { return *FindLineCodec(GetParam()); }
};

TEST_P(LineCodecTest, EncodesEveryBlockCountAsTheReference) {
    // Up to 200 blocks, and around the runs' chunk of 16384 lines.
    std::vector<std::size_t> counts(201);
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = i;
    counts.insert(counts.end(), {16383, 16384, 16385});
    const std::vector<unsigned char> pool = RandomBytes(16385 * kBlockBytes, 1);
    constexpr std::size_t kGuard = 64;
    for (const std::size_t count : counts) {
        const std::vector<unsigned char> src(pool.begin(), pool.begin() + count * kBlockBytes);
        std::vector<char> dst(count * kBodyLineBytes + kGuard, '\xA5');
        codec().encode_blocks(src.data(), count, dst.data());
        std::string expected;
        for (const std::string& line : ReferenceLines(src)) expected += line + "\n";
        ASSERT_EQ(std::string(dst.data(), count * kBodyLineBytes), expected) << count << " blocks";
        ASSERT_EQ(static_cast<std::size_t>(std::count(dst.end() - kGuard, dst.end(), '\xA5')),
                  kGuard)
            << "written past the end";
    }
}

TEST_P(LineCodecTest, EncodesEveryByteValueInEveryPosition) {
    const std::vector<unsigned char> src = EveryValueEveryPosition();
    std::vector<char> dst(256 * kBodyLineBytes);
    codec().encode_blocks(src.data(), 256, dst.data());
    EXPECT_EQ(std::string(dst.begin(), dst.end()), Join(ReferenceLines(src), {"\n"}));
}

TEST_P(LineCodecTest, DecodesEveryCharacterInEveryPosition) {
    // Line j holds 0x20 + (j + 3i) mod 65 at character i: every code from the space to the
    // grave accent in each of the 60 places.
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < 65; ++j) {
        std::string line = "M";
        for (std::size_t i = 0; i < 60; ++i) line += static_cast<char>(0x20 + (j + 3 * i) % 65);
        lines.push_back(line);
    }
    for (const std::string end : {"\n", "\r\n"}) {
        const std::string text = Join(lines, {end});
        const Decoded got = Decode(codec(), text, SIZE_MAX);
        EXPECT_EQ(got.lines, lines.size());
        EXPECT_EQ(got.consumed, text.size());
        EXPECT_EQ(got.bytes, ReferenceBytes(lines, lines.size()));
    }
}

TEST_P(LineCodecTest, RoundTripsEveryByteValueWithMixedLineEnds) {
    std::vector<unsigned char> bytes = EveryValueEveryPosition();
    const std::vector<unsigned char> more = RandomBytes(300 * kBlockBytes, 2);
    bytes.insert(bytes.end(), more.begin(), more.end());
    const std::vector<std::string> lines = ReferenceLines(bytes);
    std::mt19937 gen(3);
    std::string mixed;
    for (const std::string& line : lines) mixed += line + (gen() % 2 ? "\r\n" : "\n");
    for (const std::string& text : {Join(lines, {"\n"}), Join(lines, {"\r\n"}), mixed}) {
        const Decoded got = Decode(codec(), text, SIZE_MAX);
        EXPECT_EQ(got.lines, lines.size());
        EXPECT_EQ(got.consumed, text.size());
        EXPECT_EQ(got.bytes, bytes);
    }
}

// A line that is not standard stops the decode before it, whatever follows; the lines before it
// are decoded. Each text below is two standard lines, the line under test, and one more.
TEST_P(LineCodecTest, StopsBeforeABadCharacterInAnyPlace) {
    const std::vector<std::string> good = ReferenceLines(RandomBytes(3 * kBlockBytes, 4));
    const std::vector<unsigned char> expected = ReferenceBytes(good, 2);
    for (int code = 0; code < 256; ++code) {
        if (code >= 0x20 && code <= 0x60) continue;
        // Place 0 is the count character; places 1..60 the groups.
        for (std::size_t place = 0; place <= 60; ++place) {
            if (place == 0 && code == 'M') continue;
            std::string bad = good[2];
            bad[place] = static_cast<char>(code);
            for (const char* end : {"\n", "\r\n"}) {
                const std::string text = good[0] + end + good[1] + end + bad + end + good[0] + end;
                const Decoded got = Decode(codec(), text, SIZE_MAX);
                ASSERT_EQ(got.lines, 2u) << "code " << code << " at " << place;
                ASSERT_EQ(got.consumed, 2 * (good[0].size() + std::string(end).size()));
                ASSERT_EQ(got.bytes, expected) << "code " << code << " at " << place;
                // The same line first: nothing is decoded.
                ASSERT_EQ(Decode(codec(), bad + end + good[0] + end, SIZE_MAX).lines, 0u);
            }
        }
    }
}

TEST_P(LineCodecTest, StopsAtCountCharactersOtherThanM) {
    const std::vector<std::string> good = ReferenceLines(RandomBytes(2 * kBlockBytes, 5));
    for (int code = 0; code < 256; ++code) {
        std::string line = good[1];
        line[0] = static_cast<char>(code);
        const Decoded got =
            Decode(codec(), good[0] + "\n" + line + "\n" + good[0] + "\n", SIZE_MAX);
        EXPECT_EQ(got.lines, code == 'M' ? 3u : 1u) << "count character " << code;
    }
}

struct LineShape {
    std::size_t chars;  // characters after the count character
    const char* end;
    std::size_t lines;  // decoded of: standard, shape under test, standard, standard
};

// Only "M", 60 characters and "\n" or "\r\n" is standard. A "\n\r" end is a standard line
// followed by one that starts with a carriage return; a blank as the 60th character is
// just a character.
const LineShape kLineShapes[] = {
    {57, "\n", 1},   {58, "\n", 1},   {59, "\n", 1},     {60, "\n", 4},   {61, "\n", 1},
    {62, "\n", 1},   {63, "\n", 1},   {57, "\r\n", 1},   {58, "\r\n", 1}, {59, "\r\n", 1},
    {60, "\r\n", 4}, {61, "\r\n", 1}, {62, "\r\n", 1},   {63, "\r\n", 1}, {60, "\r", 1},
    {60, "", 1},     {60, "\n\r", 2}, {60, "\r\r\n", 1}, {60, "\r\r", 1}, {59, " \n", 4},
};

TEST_P(LineCodecTest, DecodesOnlyStandardLineShapes) {
    const std::vector<std::string> good = ReferenceLines(RandomBytes(4 * kBlockBytes, 6));
    for (const LineShape& shape : kLineShapes) {
        std::string line = good[1].substr(0, 1 + std::min<std::size_t>(shape.chars, 60));
        while (line.size() < 1 + shape.chars) line += 'Q';
        const std::string text =
            good[0] + "\n" + line + shape.end + good[2] + "\n" + good[3] + "\n";
        const Decoded got = Decode(codec(), text, SIZE_MAX);
        const Decoded want = Decode(ScalarLineCodec(), text, SIZE_MAX);
        EXPECT_EQ(got.lines, shape.lines)
            << shape.chars << " characters, end " << ::testing::PrintToString(shape.end);
        EXPECT_EQ(got.consumed, want.consumed);
        EXPECT_EQ(got.bytes, want.bytes);
    }
}

TEST_P(LineCodecTest, StopsAtAShortOrTrimmedLastLine) {
    const std::vector<std::string> good = ReferenceLines(RandomBytes(4 * kBlockBytes, 7));
    const std::vector<unsigned char> expected = ReferenceBytes(good, 3);
    char short_line[kBodyLineBytes];
    const std::size_t short_size = EncodeBodyLine(RandomBytes(20, 8).data(), 20, short_line);
    const std::string last_full = good[3];
    const std::string lasts[] = {
        std::string(short_line, short_size),  // "4" and 28 characters
        last_full.substr(0, 59) + "\n",       // two characters short
        last_full.substr(0, 60) + "\r\n",     // one short, CR LF
        last_full,                            // no line end: the text stops here
        last_full + "\r",                     // a carriage return alone at the end
        "\n",                                 // a blank line
    };
    for (const std::string& last : lasts) {
        const std::string text = good[0] + "\n" + good[1] + "\r\n" + good[2] + "\n" + last;
        const Decoded got = Decode(codec(), text, SIZE_MAX);
        EXPECT_EQ(got.lines, 3u) << ::testing::PrintToString(last);
        EXPECT_EQ(got.consumed, 3 * 62 + 1u);
        EXPECT_EQ(got.bytes, expected);
    }
}

TEST_P(LineCodecTest, TakesOnlyLinesWhollyInsideTheBuffer) {
    // Mixed line ends; the text cut at every point. A line counts when its end is inside.
    const std::vector<std::string> lines = ReferenceLines(RandomBytes(7 * kBlockBytes, 9));
    const std::vector<std::string> ends = {"\n", "\r\n", "\r\n", "\n", "\n", "\r\n", "\n"};
    const std::string text = Join(lines, ends);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::size_t whole = 0;
        std::size_t end_of_whole = 0;
        for (std::size_t at = 0; whole < lines.size(); ++whole) {
            at += lines[whole].size() + ends[whole].size();
            if (at > cut) break;
            end_of_whole = at;
        }
        const Decoded got = Decode(codec(), std::string_view(text).substr(0, cut), SIZE_MAX);
        ASSERT_EQ(got.lines, whole) << "cut at " << cut;
        ASSERT_EQ(got.consumed, end_of_whole) << "cut at " << cut;
        ASSERT_EQ(got.bytes, ReferenceBytes(lines, whole)) << "cut at " << cut;
    }
}

TEST_P(LineCodecTest, StopsAtMaxLines) {
    const std::vector<std::string> lines = ReferenceLines(RandomBytes(40 * kBlockBytes, 10));
    const std::string text = Join(lines, {"\r\n", "\n"});
    for (std::size_t most = 0; most <= 41; ++most) {
        const std::size_t want = std::min<std::size_t>(most, 40);
        const Decoded got = Decode(codec(), text, most);
        ASSERT_EQ(got.lines, want) << "at most " << most;
        ASSERT_EQ(got.consumed, want * 62 + (want + 1) / 2) << "at most " << most;
        ASSERT_EQ(got.bytes, ReferenceBytes(lines, want));
    }
}

INSTANTIATE_TEST_SUITE_P(SupportedPaths, LineCodecTest, ::testing::ValuesIn(SupportedPathNames()),
                         PathTestName);

// The body-line test passes lengths 4g to 4g + 3 for g groups: a line one character short
// takes the code 0 in its last place, and up to two extra characters are ignored. Each group
// must decode as DecodeGroup decodes the same four characters, for any character codes.
TEST(DecodeBodyLine, DecodesEachGroupAsDecodeGroupDoes) {
    std::mt19937 gen(11);
    for (int n = 1; n <= 60; ++n) {
        const std::size_t groups = (static_cast<std::size_t>(n) + 2) / 3;
        for (std::size_t len = 4 * groups; len <= 4 * groups + 3; ++len) {
            std::string line(len, '\0');
            line[0] = static_cast<char>(n + 32);
            for (std::size_t i = 1; i < len; ++i) line[i] = static_cast<char>(1 + gen() % 255);
            std::string padded = line;
            padded.resize(1 + 4 * groups, '\0');
            std::vector<unsigned char> want(3 * groups);
            for (std::size_t g = 0; g < groups; ++g) DecodeGroup(&padded[1 + 4 * g], &want[3 * g]);
            std::vector<unsigned char> got(63, 0xA5);
            // The line ends inside a longer buffer, so reading past its end shows.
            const std::string storage = line + "\x7F\x7F\x7F";
            ASSERT_EQ(DecodeBodyLine(std::string_view(storage).substr(0, len), got.data()), n)
                << "length " << len;
            got.resize(static_cast<std::size_t>(n));
            want.resize(static_cast<std::size_t>(n));
            ASSERT_EQ(got, want) << "count " << n << ", length " << len;
        }
        // One character fewer or more than that fails the test.
        unsigned char out[63];
        EXPECT_EQ(DecodeBodyLine(std::string(4 * groups - 1, static_cast<char>(n + 32)), out), -1);
        EXPECT_EQ(DecodeBodyLine(std::string(4 * groups + 4, static_cast<char>(n + 32)), out), -1);
    }
}

TEST(LineCodecChoice, FindsOnlySupportedPathsByName) {
    for (const LineCodec* codec : AllLineCodecs()) {
        EXPECT_EQ(FindLineCodec(codec->name), codec->supported() ? codec : nullptr) << codec->name;
    }
    EXPECT_EQ(FindLineCodec("no such path"), nullptr);
    EXPECT_EQ(AllLineCodecs().front(), &ScalarLineCodec());
    EXPECT_TRUE(ActiveLineCodec().supported());
}

// What a forced TAVREL_CODEC value chooses and says, on a made-up machine where the paths
// marked false are missing.
bool Yes() {
    return true;
}
bool No() {
    return false;
}
const LineCodec kFakeScalar = {"scalar", nullptr, nullptr, Yes};
const LineCodec kFakeSsse3 = {"ssse3", nullptr, nullptr, Yes};
const LineCodec kFakeAvx2Missing = {"avx2", nullptr, nullptr, No};
const LineCodec kFakeAvx2 = {"avx2", nullptr, nullptr, Yes};

TEST(LineCodecChoice, SaysWhenAForcedPathIsNotHonoured) {
    const LineCodec* without_avx2[] = {&kFakeScalar, &kFakeSsse3, &kFakeAvx2Missing};
    const LineCodec* with_avx2[] = {&kFakeScalar, &kFakeSsse3, &kFakeAvx2};
    const struct {
        std::span<const LineCodec* const> paths;
        const char* forced;
        const LineCodec* chosen;
        std::string message;
    } cases[] = {
        {without_avx2, nullptr, &kFakeSsse3, ""},
        {without_avx2, "", &kFakeSsse3, ""},
        {without_avx2, "scalar", &kFakeScalar, ""},
        {without_avx2, "ssse3", &kFakeSsse3, ""},
        {without_avx2, "avx2", &kFakeSsse3,
         "tavrel: TAVREL_CODEC=avx2: this processor lacks AVX2; using ssse3"},
        {without_avx2, "AVX2", &kFakeSsse3,
         "tavrel: TAVREL_CODEC=AVX2: no such codec path (scalar, ssse3, avx2); using ssse3"},
        {with_avx2, nullptr, &kFakeAvx2, ""},
        {with_avx2, "avx2", &kFakeAvx2, ""},
        {with_avx2, "scalar", &kFakeScalar, ""},
        {with_avx2, "neon", &kFakeAvx2,
         "tavrel: TAVREL_CODEC=neon: no such codec path (scalar, ssse3, avx2); using avx2"},
    };
    for (const auto& c : cases) {
        const LineCodecChoice choice = ChooseLineCodec(c.forced, c.paths);
        const std::string what = c.forced ? c.forced : "(unset)";
        EXPECT_EQ(choice.codec, c.chosen) << what;
        EXPECT_EQ(choice.message, c.message) << what;
    }
}

// Sets TAVREL_CODEC in this process (Windows has no setenv).
void ForceCodec(const std::string& name) {
#if defined(_WIN32)
    _putenv(("TAVREL_CODEC=" + name).c_str());
#else
    ::setenv("TAVREL_CODEC", name.c_str(), 1);
#endif
}

// The codec leaves the writing to the program: a forced path it can't take gives only the
// notice, the line ChooseLineCodec gives for that value. Run in a fresh process, whose choice
// reads the variable set there.
TEST(LineCodecChoiceDeathTest, KeepsTheNoticeAndWritesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ForceCodec("bogus");
            const LineCodecChoice expected = ChooseLineCodec("bogus", AllLineCodecs());
            const bool kept = !expected.message.empty() &&
                              ActiveCodecNotice() == expected.message &&
                              &ActiveLineCodec() == expected.codec;
            std::exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace tavrel
