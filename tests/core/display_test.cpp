// Names shown with their control characters escaped.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavrel::platform {
namespace {

struct EscapeRow {
    const char* what;
    std::string name;
    std::string shown;
};

void PrintTo(const EscapeRow& row, std::ostream* out) {
    *out << row.what;
}

class Escape : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(Escape, Shown) {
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

TEST(Escape, NoControlByteSurvivesAndNoTwoNamesLookAlike) {
    // Every name of up to two bytes: the shown form holds no control byte and tells the names
    // apart, so printed output can't be driven or forged.
    std::set<std::string> seen;
    for (int a = -1; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            std::string name;
            if (a >= 0) name += static_cast<char>(a);
            name += static_cast<char>(b);
            const std::string shown = EscapeControlChars(name);
            for (unsigned char c : shown) ASSERT_FALSE(c < 0x20 || c == 0x7F) << a << " " << b;
            for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
                const auto lead = static_cast<unsigned char>(shown[i]);
                const auto next = static_cast<unsigned char>(shown[i + 1]);
                ASSERT_FALSE(lead == 0xC2 && next >= 0x80 && next <= 0x9F) << a << " " << b;
            }
            // A byte of 0x80-0x9F is shown only as part of a two-byte character.
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const auto byte = static_cast<unsigned char>(shown[i]);
                if (byte < 0x80 || byte > 0x9F) continue;
                const auto lead = i > 0 ? static_cast<unsigned char>(shown[i - 1]) : 0;
                ASSERT_TRUE(lead >= 0xC3 && lead <= 0xDF) << a << " " << b;
            }
            ASSERT_TRUE(seen.insert(shown).second) << a << " " << b;
        }
    }
}

}  // namespace
}  // namespace tavrel::platform
