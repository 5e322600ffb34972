// The yEnc reference: the escapes a careful writer makes, decoding of pieces and whole lines,
// and the CRC-32 of parts joined.
#include "codec/yenc_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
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

// Every fast path against the reference on one text: the same lines, characters and bytes.
// The text is copied to the end of a buffer of its own size, and dst has exactly the room the
// contract asks for (as many bytes as the text has characters), so a read or write past
// either shows in the sanitized build.
void ExpectBulkAsReference(std::string_view text, std::size_t max_lines) {
    const auto src = std::make_unique<char[]>(text.size() + 1);
    char* at = src.get() + 1;
    std::memcpy(at, text.data(), text.size());
    src[0] = '\r';  // what lies before the text must not be taken for its line end
    std::vector<unsigned char> want(text.size() + 1);
    const YencLinesDone expected =
        ScalarYencCodec().decode_lines(at, text.size(), max_lines, want.data());
    want.resize(expected.written);
    for (const YencCodec* codec : AllYencCodecs()) {
        if (!codec->supported()) continue;
        std::vector<unsigned char> got(text.size(), 0xA5);
        const YencLinesDone done = codec->decode_lines(at, text.size(), max_lines, got.data());
        ASSERT_EQ(done.lines, expected.lines) << codec->name << " on " << text;
        ASSERT_EQ(done.consumed, expected.consumed) << codec->name << " on " << text;
        ASSERT_EQ(done.written, expected.written) << codec->name << " on " << text;
        got.resize(done.written);
        ASSERT_EQ(got, want) << codec->name << " on " << text;
    }
}

// Bytes cut into two calls at every place, from a line begun at `column`: the text of each
// fast path, and the column it ends at, is the reference's for the same cut.
void ExpectEncodeAsReference(const std::vector<unsigned char>& bytes, std::size_t column) {
    const auto encode_cut = [&](const YencCodec& codec, std::size_t cut, YencEncodeState& state) {
        std::string a(YencEncodeBound(cut), '\0');
        a.resize(codec.encode(bytes.data(), cut, a.data(), state, false));
        std::string b(YencEncodeBound(bytes.size() - cut), '\0');
        b.resize(codec.encode(bytes.data() + cut, bytes.size() - cut, b.data(), state, true));
        return a + b;
    };
    for (std::size_t cut = 0; cut <= bytes.size(); cut += bytes.size() < 80 ? 1 : 37) {
        YencEncodeState reference{column};
        const std::string want = encode_cut(ScalarYencCodec(), cut, reference);
        for (const YencCodec* codec : AllYencCodecs()) {
            if (!codec->supported() || codec == &ScalarYencCodec()) continue;
            YencEncodeState state{column};
            ASSERT_EQ(encode_cut(*codec, cut, state), want)
                << codec->name << " from column " << column << " cut at " << cut;
            ASSERT_EQ(state.column, reference.column);
        }
    }
}

TEST(YencCodecTest, FastPathsEncodeAsTheReferenceWhereverEscapesAndLineEndsFall) {
    // A byte whose character is critical, blank or a dot, at every place of the first vectors,
    // from every column: escapes at vector edges, at the last column and past it, at line starts.
    const unsigned char special[] = {214, 224, 227, 19, 223, 246, 4};
    for (std::size_t column = 0; column < kYencLineChars; column += 1) {
        for (const unsigned char b : special) {
            for (std::size_t at = 0; at < 70; at += column % 8 == 0 ? 1 : 7) {
                std::vector<unsigned char> bytes(80, 'a' - 42);
                bytes[at] = b;
                ASSERT_NO_FATAL_FAILURE(ExpectEncodeAsReference(bytes, column));
            }
        }
    }
    // Runs of escapes of every length, and dense random bytes, over several lines.
    for (std::size_t run = 1; run < 70; ++run) {
        std::vector<unsigned char> bytes(300, 'a' - 42);
        std::fill_n(bytes.begin() + 100, run, 19);
        ASSERT_NO_FATAL_FAILURE(ExpectEncodeAsReference(bytes, 0));
    }
    std::mt19937 gen(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<unsigned char> bytes(1 + gen() % 700);
        for (unsigned char& b : bytes) b = special[gen() % 7] + (gen() % 3 == 0 ? 0 : gen() % 256);
        ASSERT_NO_FATAL_FAILURE(ExpectEncodeAsReference(bytes, gen() % kYencLineChars));
    }
}

TEST(YencCodecTest, FastPathsDecodeAsTheReferenceWhereverEscapesAndLineEndsFall) {
    // Lines of every length up to three vectors and more, each with an escape, "==", a lone
    // '=' or a carriage return at every place, ended by LF or CR LF and followed by a line.
    for (std::size_t length = 0; length < 110; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string_view mark : {"=", "==", "=\x80", "\r", "=y"}) {
                std::string line(length, 'k');
                line.replace(at, std::min(mark.size(), length - at + 1), mark);
                for (const std::string_view end : {"\n", "\r\n"}) {
                    const std::string text = line + std::string(end) + "bc\n";
                    ASSERT_NO_FATAL_FAILURE(ExpectBulkAsReference(text, SIZE_MAX));
                    ASSERT_NO_FATAL_FAILURE(ExpectBulkAsReference(text, 1));
                    // The same without the line after, and cut before its end.
                    ASSERT_NO_FATAL_FAILURE(ExpectBulkAsReference(line + std::string(end), 5));
                    ASSERT_NO_FATAL_FAILURE(ExpectBulkAsReference(line, 5));
                }
            }
        }
    }
    // A dot or keyword line after body lines of every length, so that its start falls at
    // every place of a vector, and a lone carriage return at the end of a vector.
    for (std::size_t length = 0; length < 70; ++length) {
        for (const std::string_view left : {".k", "..", "=ybegin", "=y", "\rk"}) {
            std::string text;
            for (int i = 0; i < 3; ++i) text += std::string(length, 'k') + "\r\n";
            text += std::string(left) + "\r\n" + std::string(40, 'k') + "\n";
            ASSERT_NO_FATAL_FAILURE(ExpectBulkAsReference(text, SIZE_MAX));
        }
    }
    // Whole texts: dot and keyword lines among body lines, random damage.
    std::mt19937 gen(11);
    const char pick[] = {'=', '=', '\r', '\n', '.', 'y', 'a', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> bytes(gen() % 2000);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(gen());
        std::string text = Encode(ScalarYencCodec(), bytes, true);
        for (std::size_t k = gen() % 4; k > 0 && !text.empty(); --k)
            text[gen() % text.size()] = pick[gen() % 8];
        ASSERT_NO_FATAL_FAILURE(ExpectBulkAsReference(text, SIZE_MAX));
        ASSERT_NO_FATAL_FAILURE(ExpectBulkAsReference(text, 1 + gen() % 16));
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
