// Internal to the base64 fast paths: the 16-character steps of the alphabet that the SSSE3
// path is made of and the AVX2 path uses for the ends of lines, on the codec's shared 16-byte
// kernels. Included only by base64_codec_ssse3.cpp and base64_codec_avx2.cpp; everything here
// has internal linkage, so each of those files gets its own copy built for its own instruction
// set and none can stand in for the other's.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/base64_codec_paths.h"
#include "codec/kernels_ssse3.h"

namespace tavrel {
namespace {

// Encoding: six-bit values to the alphabet: each value v gets the offset of its range, picked by an
// index that is 13 for 0..25 ('A'), 0 for 26..51 ('a' - 26), 1..10 for 52..61 ('0' - 52), 11 for 62
// ('+') and 12 for 63 ('/').
inline constexpr char kCharOffsetByRange[16] = {71, -4, -4, -4,  -4,  -4, -4, -4,
                                                -4, -4, -4, -19, -16, 65, 0,  0};

// For vectors of either width (the AVX2 path looks up in both halves).
template <typename V>
[[gnu::always_inline]] inline V SextetsToChars(V six) {
    const auto upper = (V)((SignedLanes(six) < 26) & 13);
    const V index = (V)(Lanes(SubtractHeldAtZero(six, Splat<V>(51))) | Lanes(upper));
    return (V)(Lanes(six) + Lanes(Lookup(kCharOffsetByRange, index)));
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

// For vectors of either width (the AVX2 path looks up in both halves).
template <typename V>
[[gnu::always_inline]] inline Sextets<V> CharsToSextets(V chars) {
    const V low = (V)(Lanes(chars) & 0x0F);
    const V high = HighNibbles(chars);
    const V bad = (V)(Lanes(Lookup(kBadByLow, low)) & Lanes(Lookup(kClassByHigh, high)));
    const V slash = (V)((Lanes(chars) == '/') & -3);
    const auto offset = Lanes(Lookup(kOffsetByHigh, high)) + Lanes(slash);
    return {(V)(Lanes(chars) + offset), bad};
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
