// The group codec and the line tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "codec/uu_format.h"

namespace tavrel {
namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// The main build checks every triple. In the sanitized build, where a step costs many times
// as much (and the sanitizer tests run the same codec again), every 257th: each of the three
// bytes still takes every value.
#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_CODEC_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_CODEC_TEST_SANITIZED 1
#endif
#endif
#if defined(TAVREL_CODEC_TEST_SANITIZED)
constexpr std::uint32_t kTripleStep = 257;
#else
constexpr std::uint32_t kTripleStep = 1;
#endif

// Each step packs v's top, middle and low bytes into in[0..2], so the main build walks all
// 16,777,216 triples and the sanitized build walks 65,281 of them (0, 257, 514 and so on).
TEST(GroupCodec, EveryTripleRoundTrips) {
    unsigned char in[3], back[3];
    char text[4];
    for (std::uint32_t v = 0; v < (1u << 24); v += kTripleStep) {
        in[0] = static_cast<unsigned char>(v >> 16);
        in[1] = static_cast<unsigned char>(v >> 8);
        in[2] = static_cast<unsigned char>(v);
        EncodeGroup(in, text);
        for (char c : text) {
            // Written characters are 0x21..0x5F or the grave accent, never a space.
            const unsigned code = static_cast<unsigned char>(c);
            ASSERT_TRUE((code >= 0x21 && code <= 0x5F) || code == 0x60) << v;
        }
        // Decoding the four written characters must give back exactly the three bytes, which shows
        // the encoder's output range and the decoder agree on every walked triple.
        DecodeGroup(text, back);
        ASSERT_EQ(0, std::memcmp(in, back, 3)) << v;
    }
}

// The reading rule, written out independently: a grave accent reads as a space, the code less
// 32 is a signed 8-bit number, right shifts round toward minus infinity, bits are ORed in two's
// complement and the low 8 bits kept.
int Value(unsigned char c) {
    // A grave accent (96) and a space (32) both give 0. 'M' (77) gives 45 and a tab (9) gives -23.
    int v = (c == 96 ? 32 : c) - 32;
    // Codes 160..255 give 128..223 before this step, so 0xFF becomes 223 - 256 = -33.
    if (v >= 128) v -= 256;
    return v;
}
int FloorDiv(int v, int d) {
    // Negative values round down rather than toward zero. For example, FloorDiv(-23, 16) = -((23 +
    // 15) / 16) = -2, the floor of -1.4375.
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

std::array<int, 3> ModelDecode(const unsigned char c[4]) {
    const int t0 = Value(c[0]), t1 = Value(c[1]), t2 = Value(c[2]), t3 = Value(c[3]);
    // Trace " \t  ": t1 = -23, so byte 0 is (0 | -2) & 0xFF = 0xFE and byte 1 is (-368 | 0) & 0xFF
    // = 144 = 0x90, the row in the Worked suite.
    return {(t0 * 4 | FloorDiv(t1, 16)) & 0xFF, (t1 * 16 | FloorDiv(t2, 4)) & 0xFF,
            (t2 * 64 | t3) & 0xFF};
}

// The loops make 4 positions x 256 codes x 8 x 8 neighbour pairs, which is 65,536 decodes, each
// checked against ModelDecode. The neighbours mix zero-valued codes, a code with bit 6 set ('a'),
// negative ones (tab, 0x00, 0x80, 0xFF) and an ordinary one ('M').
TEST(GroupCodec, EveryCodeInEveryPositionFollowsTheSignedRule) {
    const unsigned char neighbours[] = {' ', '`', 'a', '\t', 0xFF, 'M', 0x80, 0x00};
    for (int position = 0; position < 4; ++position) {
        for (int code = 0; code < 256; ++code) {
            for (unsigned char a : neighbours) {
                for (unsigned char b : neighbours) {
                    // The other three places keep the alternating a, b pattern and only the
                    // position under test takes the swept code.
                    unsigned char in[4] = {a, b, a, b};
                    in[position] = static_cast<unsigned char>(code);
                    unsigned char out[3];
                    DecodeGroup(reinterpret_cast<const char*>(in), out);
                    const auto want = ModelDecode(in);
                    ASSERT_EQ(want[0], out[0]) << position << " " << code;
                    ASSERT_EQ(want[1], out[1]) << position << " " << code;
                    ASSERT_EQ(want[2], out[2]) << position << " " << code;
                }
            }
        }
    }
}

// Each row pairs four written characters with the three bytes they must decode to.
struct GroupExample {
    std::string text;
    std::string bytes;
};

class GroupExamples : public ::testing::TestWithParam<GroupExample> {};

TEST_P(GroupExamples, Decode) {
    unsigned char out[3];
    DecodeGroup(GetParam().text.data(), out);
    EXPECT_EQ(GetParam().bytes, std::string(reinterpret_cast<char*>(out), 3));
}

// In the first row, '0', 'V', '%', 'T' read as 16, 54, 5, 52. Byte 0 is then 16 * 4 | 54 / 16 = 64
// | 3 = 0x43 ('C'). In " a  ", t1 = 65 gives byte 0 = 65 / 16 = 4 and byte 1 = 1040 & 0xFF = 0x10.
INSTANTIATE_TEST_SUITE_P(
    Worked, GroupExamples,
    ::testing::Values(GroupExample{"0V%T", "Cat"},                       // 43 61 74
                      GroupExample{"   a", Bytes({0x00, 0x00, 0x41})},   // bit 6 of t3
                      GroupExample{" a  ", Bytes({0x04, 0x10, 0x00})},   // bit 6 of t1
                      GroupExample{" \t  ", Bytes({0xFE, 0x90, 0x00})},  // negative t1
                      GroupExample{"````", Bytes({0, 0, 0})},
                      GroupExample{"    ", Bytes({0, 0, 0})}));

// Runs the first Worked row in the other direction, bytes to characters.
TEST(GroupCodec, EncodeExample) {
    const unsigned char in[3] = {0x43, 0x61, 0x74};
    char out[4];
    EncodeGroup(in, out);
    EXPECT_EQ("0V%T", std::string(out, 4));
}

// A line of n bytes holds the count character, 4 characters for each started group of three, and
// '\n'. So n = 45 gives 2 + 4 * 15 = 62 and n = 1 gives 6. The '\n' is cut off before decoding.
TEST(BodyLineWriter, LinesOfEveryLength) {
    std::string block(45, '\0');
    for (int i = 0; i < 45; ++i) block[i] = static_cast<char>(0xA5 ^ (i * 7));
    for (std::size_t n = 1; n <= 45; ++n) {
        char line[kBodyLineBytes];
        const std::size_t size =
            EncodeBodyLine(reinterpret_cast<const unsigned char*>(block.data()), n, line);
        ASSERT_EQ(2 + 4 * ((n + 2) / 3), size) << n;
        // The count character is n + 32, so 45 bytes are counted by 'M'.
        EXPECT_EQ(static_cast<char>(n + 32), line[0]);
        EXPECT_EQ('\n', line[size - 1]);
        unsigned char back[63];
        ASSERT_EQ(static_cast<int>(n), DecodeBodyLine(std::string_view(line, size - 1), back));
        EXPECT_EQ(0, std::memcmp(back, block.data(), n)) << n;
    }
}

// The line holds 0xFF followed by two zero filler bytes. 0xFF >> 2 = 63 is written '_' and its low
// two bits give 48, written 'P'. The zero values come out as grave accents, never spaces, after
// the count '!' (1 + 32).
TEST(BodyLineWriter, FillerBytesAreZeros) {
    const unsigned char one[1] = {0xFF};
    char line[kBodyLineBytes];
    const std::size_t size = EncodeBodyLine(one, 1, line);
    EXPECT_EQ("!_P``\n", std::string(line, size));
}

// count is the value BodyLineCount must return for the line.
struct BodyLineRow {
    std::string line;
    int count;  // -1: not a body line
};

class BodyLineTest : public ::testing::TestWithParam<BodyLineRow> {};

TEST_P(BodyLineTest, Count) {
    EXPECT_EQ(GetParam().count, BodyLineCount(GetParam().line));
}

// Builds a count character followed by chars copies of 'A', which reads as 33 and so is valid in
// any group.
std::string Line(char count, std::size_t chars) {
    return std::string(1, count) + std::string(chars, 'A');
}

// For count 'M' the groups take 60 characters. The rows show 59 to 62 are accepted and 58 or 63
// are not, and the same one-short tolerance lets "!" with three characters and ']' (61 bytes, 84
// characters) with 83 pass.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BodyLineTest,
    ::testing::Values(BodyLineRow{Line('M', 60), 45},  // as written
                      BodyLineRow{Line('M', 59), 45},  // one character short
                      BodyLineRow{Line('M', 61), 45},  // one beyond the groups
                      BodyLineRow{Line('M', 62), 45},  // two beyond
                      BodyLineRow{Line('M', 63), -1},  // three beyond
                      BodyLineRow{Line('M', 58), -1},  // two short
                      BodyLineRow{Line('!', 4), 1},    //
                      BodyLineRow{Line('!', 3), 1},    // "!" and three characters
                      BodyLineRow{Line('"', 4), 2},    //
                      BodyLineRow{Line('#', 4), 3},    //
                      BodyLineRow{Line('$', 4), -1},   // four bytes need two groups
                      BodyLineRow{Line('$', 8), 4},    //
                      BodyLineRow{" ", 0},             // a lone space: count 0, no groups
                      BodyLineRow{"", -1},             // empty line
                      BodyLineRow{"`", -1},            // grave accent as count is 64
                      BodyLineRow{Line('`', 87), 64},  // which only a line of 88 or more would pass
                      BodyLineRow{Line('\x1f', 0), -1},  // negative count
                      BodyLineRow{Line('\xa0', 0), -1},  // negative count
                      BodyLineRow{Line(']', 83), 61 /* longer than any line the reader gives */}));

TEST(LineTests, EndMarkerIsAGraveAccentAlone) {
    EXPECT_TRUE(IsEndMarker("`"));
    EXPECT_FALSE(IsEndMarker("``"));
    EXPECT_FALSE(IsEndMarker("` "));
    EXPECT_FALSE(IsEndMarker(" "));
    EXPECT_FALSE(IsEndMarker("end"));
}

// The test that both the bulk decode and the join's checks use: "M" and 60 characters from
// the blank to the grave accent, nothing more or less.
TEST(LineTests, FullBodyLineIsMAndSixtyCharactersOfTheFormat) {
    // The line is built only from the two ends of the allowed character range: blanks and grave
    // accents.
    const std::string full = "M" + std::string(30, ' ') + std::string(30, '`');
    EXPECT_TRUE(IsFullBodyLine(full));
    EXPECT_TRUE(IsFullBodyLine("M" + std::string(60, 'A')));
    const struct {
        const char* what;
        std::string line;
    } refused[] = {
        {"one character short", full.substr(0, 60)},
        {"one character more", full + " "},
        {"another count", "L" + full.substr(1)},
        {"a character below the blank", full.substr(0, 30) + '\x1f' + full.substr(31)},
        {"a character past the grave accent", full.substr(0, 60) + 'a'},
        {"a line end inside", full.substr(0, 60) + '\r'},
        {"nothing", ""},
    };
    // Each refused line differs from a full line in exactly one way, named by its what text for
    // the failure message.
    for (const auto& row : refused) EXPECT_FALSE(IsFullBodyLine(row.line)) << row.what;
}

// what is printed in place of the row, and begin holds the kind, mode and name expected from
// ParseBeginLine.
struct BeginRow {
    const char* what;
    std::string line;
    std::optional<BeginLine> begin;  // nothing: the line opens no section
};

// GoogleTest finds this printer for the parameter type, so a failing row is shown by its
// description instead of its bytes.
void PrintTo(const BeginRow& row, std::ostream* out) {
    *out << row.what;
}

// The fourth member is left empty because ParsedWhole compares only kind, mode and name.
BeginLine Uu(unsigned mode, std::string name) {
    return BeginLine{BeginLine::Kind::kUuencode, mode, std::move(name), {}};
}

// A name far longer than the 200-character prefix bound used in the piece test below.
const std::string kLongName(70000, 'n');

class BeginLineTest : public ::testing::TestWithParam<BeginRow> {};

TEST_P(BeginLineTest, ParsedWhole) {
    const BeginRow& row = GetParam();
    const std::optional<BeginLine> got = ParseBeginLine(row.line);
    ASSERT_EQ(row.begin.has_value(), got.has_value());
    if (!got) return;
    EXPECT_EQ(row.begin->kind, got->kind);
    EXPECT_EQ(row.begin->mode, got->mode);
    EXPECT_EQ(row.begin->name, got->name);
    // The uuencode functions the decode run uses agree, and never open a base64 section.
    const bool uuencode = got->kind == BeginLine::Kind::kUuencode;
    // BeginLineName and IsBeginLine must report the uuencode rows exactly as ParseBeginLine does,
    // and report nothing for base64 rows.
    EXPECT_EQ(uuencode ? std::optional(got->name) : std::nullopt, BeginLineName(row.line));
    EXPECT_EQ(uuencode, IsBeginLine(row.line));
}

TEST_P(BeginLineTest, EveryBeginningOfABeginLinePassesTheFirstPieceTest) {
    // A reader that has only the first piece of a long line must not turn a begin line away.
    const BeginRow& row = GetParam();
    if (!row.begin) return;
    // "begin-base64" has 12 characters and "begin" has 5. Each prefix tried reaches at least one
    // character past the keyword, and the 200 cap keeps the 70,000-character row from testing
    // every length.
    const std::size_t keyword = row.begin->kind == BeginLine::Kind::kBase64 ? 12 : 5;
    for (std::size_t size = keyword + 1; size <= std::min<std::size_t>(row.line.size(), 200);
         ++size) {
        ASSERT_EQ(row.begin->kind, BeginLineKind(std::string_view(row.line).substr(0, size)))
            << size;
    }
}

// The rows show the mode keeps only its low 12 bits, so 100644 gives 0644 and forty sevens give
// 07777. They also show the name keeps only what follows its last slash, and backslashes count as
// separators too once a drive or a leading backslash marks a Windows path.
INSTANTIATE_TEST_SUITE_P(
    Lines, BeginLineTest,
    ::testing::Values(
        BeginRow{"as written", "begin 644 photo.jpg", Uu(0644, "photo.jpg")},
        BeginRow{"private", "begin 600 id_rsa", Uu(0600, "id_rsa")},
        BeginRow{"prose", "beginning today I attach the photo below", std::nullopt},
        BeginRow{"prose with a number", "beginning 1 two", std::nullopt},
        BeginRow{"tabs", "begin\t644\t\tphoto.jpg\t", Uu(0644, "photo.jpg")},
        BeginRow{"blanks mixed", "begin \t 755 \t run me", Uu(0755, "run me")},
        BeginRow{"leading zero", "begin 0644 x", Uu(0644, "x")},
        BeginRow{"set-ID and sticky kept in the mode", "begin 7777 x", Uu(07777, "x")},
        BeginRow{"file type in front", "begin 100644 x", Uu(0644, "x")},
        BeginRow{"many digits", "begin " + std::string(40, '7') + " x", Uu(07777, "x")},
        BeginRow{"mode with a letter", "begin 64a x", std::nullopt},
        BeginRow{"mode with an 8", "begin 648 x", std::nullopt},
        BeginRow{"no mode", "begin photo.jpg", std::nullopt},
        BeginRow{"signed mode", "begin -644 x", std::nullopt},
        BeginRow{"no name", "begin 644", std::nullopt},
        BeginRow{"blank name", "begin 644 \t ", std::nullopt},
        BeginRow{"keyword alone", "begin", std::nullopt},
        BeginRow{"capital keyword", "Begin 644 x", std::nullopt},
        BeginRow{"blank before the keyword", " begin 644 x", std::nullopt},
        BeginRow{"other blanks are not blanks", "begin\v644 x", std::nullopt},
        BeginRow{"base64", "begin-base64 600 k",
                 BeginLine{BeginLine::Kind::kBase64, 0600, "k", "k"}},
        BeginRow{"base64 prose", "begin-base64ish 600 k", std::nullopt},
        BeginRow{"base64 without a mode", "begin-base64 k", std::nullopt},
        BeginRow{"a name keeps what follows its last slash", "begin 644 a/b\\c:d",
                 Uu(0644, "b\\c:d")},
        BeginRow{"a Windows path keeps its last component", "begin 644 C:\\a/b\\c", Uu(0644, "c")},
        BeginRow{"a leading backslash is a Windows path", "begin 644 \\a:b", Uu(0644, "a:b")},
        BeginRow{"a name that names no file opens nothing", "begin 644 C:\\", std::nullopt},
        BeginRow{"very long name", "begin 644 " + kLongName, Uu(0644, kLongName)},
        BeginRow{"very long blanks",
                 "begin" + std::string(300, ' ') + "644" + std::string(300, '\t') + "x",
                 Uu(0644, "x")}));

// None of these can be the start of a begin line: the keyword alone, a non-digit where the mode
// goes, a letter glued to the mode, or a capital B. "begin-base64 6" already can.
TEST(LineTests, FirstPiecesThatNoBeginLineStartsWith) {
    for (const char* start : {"begin", "beginning", "begin x", "begin 644x", "begin 6-",
                              "begin-base64", "begin_ 644", "Begin 644 "}) {
        EXPECT_EQ(std::nullopt, BeginLineKind(start)) << start;
    }
    EXPECT_EQ(BeginLine::Kind::kBase64, BeginLineKind("begin-base64 6"));
    // A base64 begin line has a kind of its own but is not a uuencode begin line for IsBeginLine.
    EXPECT_FALSE(IsBeginLine("begin-base64 644 x"));
}

struct NameRow {
    std::string line;
    std::optional<std::string> name;
};

class BeginNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(BeginNameTest, Name) {
    EXPECT_EQ(GetParam().name, BeginLineName(GetParam().line));
}

// Trailing blanks are dropped but inner ones stay. A letter and colon in front count as a drive
// ("c:x" gives x) while "1:x" is kept whole, and a line with no mode gives no name at all.
INSTANTIATE_TEST_SUITE_P(
    Names, BeginNameTest,
    ::testing::Values(
        NameRow{"begin 644 photo.jpg", "photo.jpg"}, NameRow{"begin 600 photo.jpg", "photo.jpg"},
        NameRow{"begin 644 my file.txt", "my file.txt"},  // names keep their blanks
        NameRow{"begin 644 my file.txt  \t", "my file.txt"}, NameRow{"begin\t644\t\tx", "x"},
        NameRow{"begin 644 /etc/passwd", "passwd"}, NameRow{"begin 644 ../../x", "x"},
        NameRow{"begin 644 C:\\data\\photo.jpg", "photo.jpg"}, NameRow{"begin 644 c:x", "x"},
        NameRow{"begin 644 meeting 10:30.txt", "meeting 10:30.txt"},
        NameRow{"begin 644 back\\slash", "back\\slash"}, NameRow{"begin 644 1:x", "1:x"},
        NameRow{"begin 644 \\\\server\\share\\x", "x"}, NameRow{"begin 644 C:\\", std::nullopt},
        NameRow{"begin 644 dir/", std::nullopt}, NameRow{"begin 644 ..", std::nullopt},
        NameRow{"begin 644 a/.", std::nullopt}, NameRow{"begin 644", std::nullopt},
        NameRow{"begin 644   ", std::nullopt}, NameRow{"begin", std::nullopt},
        NameRow{"begin " + std::string(300, 'n'), std::nullopt},
        NameRow{"begin 644 " + std::string(300, 'n'), std::string(300, 'n')}));

// ReadBeginLine takes the line and records the name as stated, while ParseBeginLine refuses it
// because IsUsableName rejects the name.
TEST(LineTests, ABeginLineThatNamesNoFileIsStillReadAsOne) {
    // The decode refuses such a section on its own rather than taking its lines for another's.
    for (const char* name : {"dir/", ".", "..", "a/..", "C:\\", "\\"}) {
        const std::optional<BeginLine> got = ReadBeginLine(std::string("begin 644 ") + name);
        ASSERT_TRUE(got.has_value()) << name;
        EXPECT_FALSE(IsUsableName(got->name)) << name;
        EXPECT_EQ(name, got->stated);
        EXPECT_EQ(std::nullopt, ParseBeginLine(std::string("begin 644 ") + name));
    }
    // Blanks after the mode do not count as a name, so ReadBeginLine refuses the line outright.
    EXPECT_EQ(std::nullopt, ReadBeginLine("begin 644  \t"));  // no name at all: not of the form
}

// NameNotKeptReason returns null exactly when a begin line would give the name back unchanged. Any
// blank at either end, a drive prefix, a leading backslash or a slash makes it return a reason.
TEST(LineTests, ANameIsKeptByABeginLineOrToldWhyNot) {
    for (const char* kept : {"x", "meeting 10:30.txt", "back\\slash", "a\\", "1:x", "my file"}) {
        EXPECT_EQ(nullptr, NameNotKeptReason(kept)) << kept;
        EXPECT_EQ(kept, BeginLineName(std::string("begin 644 ") + kept));
    }
    for (const char* changed : {"", ".", "..", " x", "x ", "x\t", "C:x", "c:\\x", "\\x", "a/b"}) {
        EXPECT_NE(nullptr, NameNotKeptReason(changed)) << changed;
        EXPECT_NE(std::optional<std::string>(changed),
                  BeginLineName(std::string("begin 644 ") + changed));
    }
}

// The string_view spans all five characters, but the text stops at the embedded NUL.
TEST(LineTests, LineTextEndsAtNul) {
    EXPECT_EQ("ab", LineText(std::string_view("ab\0cd", 5)));
    EXPECT_EQ("abc", LineText("abc"));
}

}  // namespace
}  // namespace tavrel
