// Names shown with their control characters escaped.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace tavrel::platform {
namespace {

struct EscapeRow {
    const char* what;
    std::string name;
    std::string shown;
};

// Google Test finds this overload by argument-dependent lookup and prints only the row's label, so
// a failing case is named by its row and no raw control byte from the name reaches the test
// output.
void PrintTo(const EscapeRow& row, std::ostream* out) {
    *out << row.what;
}

// Each row of the suite below runs once through the test that follows, with GetParam() returning
// that row.
class Escape : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(Escape, Shown) {
    // The expected shown form comes first, so a failure message lists it as the expected value
    // beside what EscapeControlChars actually returned.
    EXPECT_EQ(GetParam().shown, EscapeControlChars(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Names, Escape,
    ::testing::Values(EscapeRow{"plain", "photo 1.jpg", "photo 1.jpg"},
                      EscapeRow{"terminal title", "\x1b]0;owned\a.txt", "\\033]0;owned\\a.txt"},
                      EscapeRow{"clear screen", "\x1b[2J\x1b[H", "\\033[2J\\033[H"},
                      EscapeRow{"forged log line", "x\nCreated file :y", "x\\nCreated file :y"},
                      EscapeRow{"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
                      EscapeRow{"other controls in octal",
                                std::string("\0\x01\x08\x0b\x0c\x1f\x7f", 7),
                                "\\000\\001\\010\\013\\014\\037\\177"},
                      EscapeRow{"backslash doubled", "a\\033b", "a\\\\033b"},
                      EscapeRow{"UTF-8 kept", "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac.txt",
                                "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac.txt"},
                      EscapeRow{"C1 control as UTF-8",
                                "a\xc2\x9b"
                                "2Jb",
                                "a\\302\\2332Jb"},
                      EscapeRow{"U+00A0 is no control",
                                "a\xc2\xa0"
                                "b",
                                "a\xc2\xa0"
                                "b"},
                      EscapeRow{"bytes of no character kept, but a C1 byte",
                                "\xc2\xff\xa0\x9b"
                                "2J",
                                "\xc2\xff\xa0\\2332J"},
                      EscapeRow{"8-bit CSI and other C1 bytes",
                                "a\x9b"
                                "2J\x80\x9f",
                                "a\\2332J\\200\\237"},
                      EscapeRow{"cut, overlong and surrogate sequences",
                                "\xe2\x82|\xe0\x80\x80|\xed\xa0\x80|\xf4\x90\x80\x80",
                                "\xe2\\202|\xe0\\200\\200|\xed\xa0\\200|"
                                "\xf4\\220\\200\\200"},
                      EscapeRow{"continuation bytes of whole characters kept",
                                "\xdb\x9b\xe2\x82\xac\xf0\x9f\x98\x80",
                                "\xdb\x9b\xe2\x82\xac\xf0\x9f\x98\x80"},
                      EscapeRow{"empty", "", ""}));

// This loop covers 257 × 256 names: every single byte and every pair of bytes.
TEST(Escape, NoControlByteSurvivesAndNoTwoNamesLookAlike) {
    // Every name of up to two bytes: the shown form holds no control byte and tells the names
    // apart, so printed output can't be driven or forged.
    std::set<std::string> seen;
    // a starts at -1, and -1 adds no first byte, so the first pass over b covers each one-byte
    // name.
    for (int a = -1; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            std::string name;
            if (a >= 0) name += static_cast<char>(a);
            name += static_cast<char>(b);
            const std::string shown = EscapeControlChars(name);
            // Every C0 control and DEL must have become a backslash escape. For example, a name of
            // the single byte 0x1B must show as "\033" and not as the raw byte.
            for (unsigned char c : shown) ASSERT_FALSE(c < 0x20 || c == 0x7F) << a << " " << b;
            for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
                const auto lead = static_cast<unsigned char>(shown[i]);
                const auto next = static_cast<unsigned char>(shown[i + 1]);
                // In UTF-8, the lead byte 0xC2 followed by a byte from 0x80 to 0x9F encodes a C1
                // control (U+0080 to U+009F). As the "C1 control as UTF-8" row shows, such a pair
                // must come out in octal.
                ASSERT_FALSE(lead == 0xC2 && next >= 0x80 && next <= 0x9F) << a << " " << b;
            }
            // A byte of 0x80-0x9F is shown only as part of a two-byte character.
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const auto byte = static_cast<unsigned char>(shown[i]);
                if (byte < 0x80 || byte > 0x9F) continue;
                const auto lead = i > 0 ? static_cast<unsigned char>(shown[i - 1]) : 0;
                // In a name of at most two bytes, the only whole characters are two-byte ones. A
                // byte from 0x80 to 0x9F can therefore survive only as the continuation of a lead
                // from 0xC3 to 0xDF; a lead of 0xC2 is excluded because that pair would be a C1
                // control.
                ASSERT_TRUE(lead >= 0xC3 && lead <= 0xDF) << a << " " << b;
            }
            // insert reports false when the shown form was already produced. Two different names
            // with the same output would fail here, and doubling the backslash is what keeps a
            // literal "\033" apart from an escaped ESC byte.
            ASSERT_TRUE(seen.insert(shown).second) << a << " " << b;
        }
    }
}

// The window's form: the terminal's escapes, and every byte of no UTF-8 character in octal too.
class EscapeStray : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(EscapeStray, Shown) {
    // This form goes further than the terminal's: the rows below show that cut, overlong and
    // surrogate sequences, and Latin-1 bytes, are escaped in full rather than kept.
    EXPECT_EQ(GetParam().shown, EscapeControlCharsAndStrayBytes(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Names, EscapeStray,
    ::testing::Values(
        EscapeRow{"Latin-1 name", "caf\xe9.txt", "caf\\351.txt"},
        EscapeRow{"bytes of no character", "bad\xff\xfename.bin", "bad\\377\\376name.bin"},
        EscapeRow{"controls and backslash as in the terminal's form", "a\x1b\\\n\xc2\x9b",
                  "a\\033\\\\\\n\\302\\233"},
        EscapeRow{"UTF-8 kept", "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac.txt",
                  "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac.txt"},
        EscapeRow{"cut, overlong and surrogate sequences",
                  "\xe2\x82|\xe0\x80\x80|\xed\xa0\x80|\xf4\x90\x80\x80",
                  "\\342\\202|\\340\\200\\200|\\355\\240\\200|"
                  "\\364\\220\\200\\200"},
        EscapeRow{"a lead byte before a whole character", "\xc3\xc3\xa9", "\\303\xc3\xa9"}));

// Whether `text` is well-formed UTF-8 (no surrogates, nothing past U+10FFFF, nothing overlong).
bool IsUtf8(const std::string& text) {
    // i advances by one whole sequence at a time, so each pass starts at a lead byte.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte sets the sequence length: below 0x80 is 1 byte, up to 0xDF is 2, up to
        // 0xEF is 3, and the rest is 4. Leads that are out of range are rejected on the next line.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A continuation byte, 0xC0 or 0xC1 cannot start a sequence, and neither can anything
        // above 0xF4. The size check means a sequence cut at the end of the text is refused rather
        // than read past the end; since i < size, the subtraction cannot wrap.
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || text.size() - i < length) return false;
        // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. For
        // example, 0xE2 & 0x0F = 2.
        std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Each following byte must have the form 10xxxxxx.
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // This is the smallest code point each length may carry, so overlong forms are refused.
        // For example, "\xe0\x80\x80" decodes to 0, which is below 0x800. The entries at index 0
        // and 1 never reject anything.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // Surrogates are refused here; "\xed\xa0\x80" decodes to 0xD800.
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

TEST(EscapeStray, EveryNameShowsAsUtf8AndNoTwoNamesLookAlike) {
    // Every name of up to two bytes, and each behind a lead byte: the shown form is well-formed
    // UTF-8 (a window shows it without replacement characters) and tells the names apart.
    std::set<std::string> names;
    // The "\xe2" prefix is a three-byte lead, so it tests lead bytes followed by up to two
    // arbitrary bytes. Collecting into a set drops names that arise twice, for example "\xe2" plus
    // b, which the empty prefix already gives when a is 0xE2.
    for (const std::string prefix : {"", "\xe2"}) {
        for (int a = -1; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                std::string name = prefix;
                if (a >= 0) name += static_cast<char>(a);
                names.insert(name + static_cast<char>(b));
            }
        }
    }
    std::set<std::string> seen;
    for (const std::string& name : names) {
        const std::string shown = EscapeControlCharsAndStrayBytes(name);
        // Every output must be well-formed UTF-8, even when the name is not.
        ASSERT_TRUE(IsUtf8(shown)) << shown;
        for (unsigned char c : shown) ASSERT_FALSE(c < 0x20 || c == 0x7F) << shown;
        ASSERT_TRUE(seen.insert(shown).second) << shown;
        // A name the terminal's form already shows as UTF-8 looks the same in both.
        if (IsUtf8(name)) {
            ASSERT_EQ(shown, EscapeControlChars(name));
        }
    }
}

}  // namespace
}  // namespace tavrel::platform
