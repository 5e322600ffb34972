// The yEnc reference: the escapes a careful writer makes, decoding of pieces and whole lines,
// and the CRC-32 of parts joined.
#include "codec/yenc_codec.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "codec/crc32.h"

namespace tavrel {
namespace {

std::string Encode(const YencCodec& codec, const std::vector<unsigned char>& bytes, bool final) {
    std::string out(YencEncodeBound(bytes.size()), '\0');
    YencEncodeState state;
    out.resize(codec.encode(bytes.data(), bytes.size(), out.data(), state, final));
    return out;
}

std::vector<unsigned char> DecodeLines(std::string_view text) {
    YencDecoder decoder;
    std::vector<unsigned char> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<unsigned char> buf(line.size());
        buf.resize(decoder.DecodePiece(line, buf.data(), false));
        out.insert(out.end(), buf.begin(), buf.end());
        pos = end + 1;
    }
    return out;
}

TEST(YencCodecTest, CarefulEscapes) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::string text;
    };
    // 214 + 42 = 0 (NUL), 224 + 42 = 10 (LF), 227 + 42 = 13 (CR), 19 + 42 = '=';
    // 246 + 42 = SPACE, 223 + 42 = TAB, 4 + 42 = '.'.
    const std::vector<Case> cases = {
        {{'A' - 42, 'B' - 42}, "AB\r\n"},
        {{214, 224, 227, 19}, "=@=J=M=}\r\n"},
        {{246, 'x' - 42, 246}, "=`x=`\r\n"},     // blank at line start and at the end
        {{'x' - 42, 246, 'y' - 42}, "x y\r\n"},  // blank inside stays
        {{223}, "=I\r\n"},
        {{4, 4}, "=n.\r\n"},  // a dot only at line start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(ScalarYencCodec(), c.bytes, true), c.text);
        EXPECT_EQ(DecodeLines(c.text), c.bytes);
    }
}

TEST(YencCodecTest, LinesOfTheirLengthAndEscapesAtTheirEnd) {
    // 127 plain characters, then a NUL's escape: the line takes it whole (129 characters).
    std::vector<unsigned char> bytes(127, 'a' - 42);
    bytes.push_back(214);
    bytes.push_back('b' - 42);
    const std::string text = Encode(ScalarYencCodec(), bytes, true);
    EXPECT_EQ(text, std::string(127, 'a') + "=@\r\nb\r\n");
    // A blank that ends a full line is escaped though the file goes on.
    std::vector<unsigned char> blank(127, 'a' - 42);
    blank.push_back(246);
    blank.push_back('b' - 42);
    EXPECT_EQ(Encode(ScalarYencCodec(), blank, true), std::string(127, 'a') + "=`\r\nb\r\n");
}

TEST(YencCodecTest, EveryPathRoundTripsEveryByteInPiecesAndMatchesTheReference) {
    std::vector<unsigned char> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 7919 + i / 256) & 0xff);
    const std::string reference = Encode(ScalarYencCodec(), bytes, true);
    for (const YencCodec* codec : AllYencCodecs()) {
        if (!codec->supported()) continue;
        SCOPED_TRACE(codec->name);
        // Encoded in pieces of odd sizes, the text is the same as in one go.
        std::string pieces;
        YencEncodeState state;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + at % 997);
            std::string out(YencEncodeBound(n), '\0');
            out.resize(
                codec->encode(bytes.data() + at, n, out.data(), state, at + n == bytes.size()));
            pieces += out;
            at += n;
        }
        EXPECT_EQ(pieces, reference);
        std::vector<unsigned char> decoded(reference.size());
        const YencLinesDone done =
            codec->decode_lines(reference.data(), reference.size(), SIZE_MAX, decoded.data());
        // The bulk path takes every line but those that begin with a dot (escaped here, so
        // none) and stops nowhere else.
        EXPECT_EQ(done.consumed, reference.size());
        decoded.resize(done.written);
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(YencCodecTest, BulkLeavesToTheStepWhatItCannotTakeWhole) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"abc\r\n=yend size=3\r\n", 5},  // a keyword line
        {"abc\n..d\n", 4},               // a doubled dot: the caller's
        {"abc\nde=\r\nf\n", 4},          // an escape that lost its byte
        {"abc\nde==\nf\n", 11},          // an escaped '=' at the end is whole
        {"ab\rc\n", 0},                  // a carriage return inside
        {"abc", 0},                      // no line end yet
    };
    for (const auto& [text, consumed] : cases) {
        SCOPED_TRACE(text);
        for (const YencCodec* codec : AllYencCodecs()) {
            if (!codec->supported()) continue;
            std::vector<unsigned char> out(text.size());
            EXPECT_EQ(codec->decode_lines(text.data(), text.size(), SIZE_MAX, out.data()).consumed,
                      consumed)
                << codec->name;
        }
    }
}

TEST(YencCodecTest, ALineOfItsLineFeedAloneAtTheStartIsEmpty) {
    // The character before src (a carriage return) is not the line's.
    const char text[] = "\r\n";
    unsigned char out[2] = {0xA5, 0xA5};
    for (const YencCodec* codec : AllYencCodecs()) {
        if (!codec->supported()) continue;
        const YencLinesDone done = codec->decode_lines(text + 1, 1, SIZE_MAX, out);
        EXPECT_EQ(done.consumed, 1u) << codec->name;
        EXPECT_EQ(done.written, 0u) << codec->name;
    }
}

TEST(YencCodecTest, AnEscapeCutFromItsByteJoinsItAcrossPiecesAndIsDroppedAtALineEnd) {
    YencDecoder decoder;
    unsigned char out[8];
    EXPECT_EQ(decoder.DecodePiece("k=", out, true), 1u);
    EXPECT_EQ(out[0], 'k' - 42);
    ASSERT_EQ(decoder.DecodePiece("@k", out, false), 2u);
    EXPECT_EQ(out[0], 214);  // the byte whose written form is NUL
    EXPECT_EQ(decoder.DanglingEscapes(), 0u);
    EXPECT_EQ(decoder.DecodePiece("k=", out, false), 1u);
    EXPECT_EQ(decoder.DanglingEscapes(), 1u);
    EXPECT_EQ(decoder.DecodePiece("k", out, false), 1u);  // nothing carried over
    EXPECT_EQ(out[0], 'k' - 42);
}

TEST(Crc32Test, KnownValueAndPartsJoinedInAnyLength) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(check.data(), check.size()), 0xCBF43926u);
    std::vector<unsigned char> bytes(100000);
    std::iota(bytes.begin(), bytes.end(), 0);
    const std::uint32_t whole = Crc32(bytes.data(), bytes.size());
    for (const std::size_t cut : {0u, 1u, 4096u, 99999u}) {
        const std::uint32_t a = Crc32(bytes.data(), cut);
        const std::uint32_t b = Crc32(bytes.data() + cut, bytes.size() - cut);
        EXPECT_EQ(Crc32Combine(a, b, bytes.size() - cut), whole) << cut;
        EXPECT_EQ(Crc32(bytes.data() + cut, bytes.size() - cut, a), whole) << cut;
    }
    // Past 4 GiB of zeros and back: joining is exact for lengths beyond 32 bits.
    const std::uint64_t big = (std::uint64_t{1} << 32) + 5;
    EXPECT_NE(Crc32Combine(whole, 0, big), Crc32Combine(whole, 0, big - 1));
}

}  // namespace
}  // namespace tavrel
