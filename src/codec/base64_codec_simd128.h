// Internal to the base64 fast paths: the 16-character steps that the SSSE3 path is made of and
// the AVX2 path uses for the ends of lines. Included only by base64_codec_ssse3.cpp and
// base64_codec_avx2.cpp; everything here has internal linkage, so each of those files gets
// its own copy built for its own instruction set and none can stand in for the other's.
#pragma once

#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

#include "codec/base64_codec_paths.h"

namespace tavrel {
namespace {

// Encoding. The bytes a, b, c of each group are spread to a 32-bit lane as b a c b: the low
// 16 bits hold a:b and the high 16 bits b:c, big-endian. `at` is where the four groups start
// in the vector.
[[gnu::always_inline]] inline __m128i SpreadGroups(__m128i bytes, int at) {
    const char o = static_cast<char>(at);
    const auto p = [o](int i) { return static_cast<char>(o + i); };
    const __m128i order = _mm_setr_epi8(p(1), p(0), p(2), p(1), p(4), p(3), p(5), p(4), p(7), p(6),
                                        p(8), p(7), p(10), p(9), p(11), p(10));
    return _mm_shuffle_epi8(bytes, order);
}

// Spread groups to their four six-bit values, one a byte, in order: values 0 and 2 sit at bits
// 10..15 and 6..11 of their halves and move down by a high multiply, values 1 and 3 at bits
// 4..9 and 0..5 and move up by a low one.
[[gnu::always_inline]] inline __m128i SpreadToSextets(__m128i spread) {
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(spread, _mm_set1_epi32(0x0FC0FC00)),
                                         _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(spread, _mm_set1_epi32(0x003F03F0)),
                                        _mm_set1_epi32(0x01000010));
    return _mm_or_si128(high, low);
}

// Six-bit values to the alphabet: each value v gets the offset of its range, picked by an index
// that is 13 for 0..25 ('A'), 0 for 26..51 ('a' - 26), 1..10 for 52..61 ('0' - 52), 11 for 62
// ('+') and 12 for 63 ('/').
inline constexpr char kCharOffsetByRange[16] = {71, -4, -4, -4,  -4,  -4, -4, -4,
                                                -4, -4, -4, -19, -16, 65, 0,  0};

[[gnu::always_inline]] inline __m128i Table(const char (&t)[16]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
}

[[gnu::always_inline]] inline __m128i SextetsToChars(__m128i six) {
    const __m128i offsets = Table(kCharOffsetByRange);
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), six), _mm_set1_epi8(13));
    const __m128i index = _mm_or_si128(_mm_subs_epu8(six, _mm_set1_epi8(51)), upper);
    return _mm_add_epi8(six, _mm_shuffle_epi8(offsets, index));
}

// Decoding. Each character is checked by its two halves: a table indexed by the low four bits
// gives the classes in which that half is not valid, one indexed by the high four bits gives
// the class of that half, and the character is in the alphabet when the two do not meet. The
// classes of the high half: 0, 1 and 8..15 (nothing valid: 0x01); 2 (only '+' and '/':
// 0x02); 3 (only '0'..'9': 0x04); 4 and 6 (all but 0: 0x08); 5 and 7 (0..10: 0x10).
inline constexpr char kBadByLow[16] = {0x0B, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
                                       0x03, 0x03, 0x07, 0x15, 0x17, 0x17, 0x17, 0x15};
inline constexpr char kClassByHigh[16] = {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x08, 0x10,
                                          0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
// The value is the code plus an offset by high half: '+' 19, digits 4, capitals -65, small
// letters -71; '/' shares the high half of '+' and takes 3 less.
inline constexpr char kOffsetByHigh[16] = {0, 0, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0};

struct Sextets {
    __m128i values;  // the six-bit values where the characters are valid
    __m128i bad;     // nonzero bytes where they are not
};

[[gnu::always_inline]] inline Sextets CharsToSextets(__m128i chars) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_and_si128(chars, nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
    const __m128i bad = _mm_and_si128(_mm_shuffle_epi8(Table(kBadByLow), low),
                                      _mm_shuffle_epi8(Table(kClassByHigh), high));
    const __m128i slash =
        _mm_and_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('/')), _mm_set1_epi8(-3));
    const __m128i offset = _mm_add_epi8(_mm_shuffle_epi8(Table(kOffsetByHigh), high), slash);
    return {_mm_add_epi8(chars, offset), bad};
}

// Bytes 2, 1, 0 of each lane to places 0..11; places 12..15 zero.
[[gnu::always_inline]] inline __m128i PackedOrder() {
    return _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
}

// Four six-bit values to the 24-bit group in each 32-bit lane, then its three bytes in order
// to the lane's place in the result (`order`: unused places zero).
[[gnu::always_inline]] inline __m128i SextetsToBytes(__m128i six, __m128i order) {
    const __m128i pairs = _mm_maddubs_epi16(six, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(groups, order);
}

[[gnu::always_inline]] inline __m128i Load16(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

[[gnu::always_inline]] inline bool AllZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

// Nonzero bytes where text[0, 16) holds a character outside the alphabet.
[[gnu::always_inline]] inline __m128i Bad16(const char* text) {
    return CharsToSextets(Load16(text)).bad;
}

// The 12 bytes of the valid characters text[0, 16) to out[0, 12) exactly.
[[gnu::always_inline]] inline void Decode16Exact(const char* text, unsigned char* out) {
    const __m128i bytes = SextetsToBytes(CharsToSextets(Load16(text)).values, PackedOrder());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const std::uint32_t last =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(out + 8, &last, 4);
}

// The 12 bytes of the valid characters text[0, 16) to out[0, 12), and zeros to out[12, 16):
// for a caller whose next store covers those four.
[[gnu::always_inline]] inline void Decode16(const char* text, unsigned char* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     SextetsToBytes(CharsToSextets(Load16(text)).values, PackedOrder()));
}

// Whether all of the 16 characters that end at text[n) are in the alphabet (n >= 16): the end
// of a line whose earlier characters were looked at in steps from its start.
[[gnu::always_inline]] inline bool TailValid(const char* text, std::size_t n) {
    return AllZero(Bad16(text + n - 16));
}

// The bytes of the valid characters text[from, n), a multiple of 4 with n - from <= 32 and
// n >= 16, to out[3 * from / 4, 3 * n / 4) exactly: a 16-character step at `from` when more
// than 16 remain, then the 16 characters that end at n. Groups stay whole, since from, n and
// 16 are multiples of 4; bytes written twice get the same value.
[[gnu::always_inline]] inline void DecodeTail(const char* text, std::size_t from, std::size_t n,
                                              unsigned char* out) {
    if (n - from > 16) Decode16Exact(text + from, out + from / 4 * 3);
    Decode16Exact(text + n - 16, out + (n - 16) / 4 * 3);
}

// The walk over standard lines that both fast paths share; `decode_line(line, n, out)` is the
// path's own decode of a line of text length n (a positive multiple of 4), false when the line
// is not all alphabet.
template <typename DecodeLine>
[[gnu::always_inline]] inline Base64LinesDone DecodeLinesWith(const char* src, std::size_t len,
                                                              std::size_t max_lines,
                                                              unsigned char* dst,
                                                              DecodeLine decode_line) {
    Base64LinesDone done;
    // The text length of the line before (a positive multiple of 4), where this line's end is
    // looked for first, without a search.
    std::size_t guess = kBase64LineChars;
    while (done.lines < max_lines) {
        const char* line = src + done.consumed;
        const std::size_t avail = len - done.consumed;
        // Reads line[guess] only when avail > guess and line[guess + 1] only when
        // avail > guess + 1, so nothing past src[len) is read.
        std::size_t line_len = 0;
        if (avail > guess && line[guess] == '\n') {
            line_len = guess + 1;
        } else if (avail > guess + 1 && line[guess] == '\r' && line[guess + 1] == '\n') {
            line_len = guess + 2;
        }
        std::size_t text_len = guess;
        // A line that fails its check there may still be a shorter line ended inside it
        // ("QUJD\n..."), which the search finds.
        if (line_len == 0 || !decode_line(line, guess, dst + done.written)) {
            line_len = FindBase64Line(line, avail, &text_len);
            if (line_len == 0 || text_len == 0 || text_len % 4 != 0) break;
            if (!decode_line(line, text_len, dst + done.written)) break;
            guess = text_len;
        }
        done.written += text_len / 4 * 3;
        done.consumed += line_len;
        ++done.lines;
    }
    return done;
}

}  // namespace
}  // namespace tavrel
