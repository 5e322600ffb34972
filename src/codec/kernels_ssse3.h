// Internal to the codec's SSSE3 paths: the 16-byte steps that the classic and the base64
// codec share. A vector carries four groups, 12 bytes <-> 16 six-bit values; the codecs differ
// only in how values become characters and back. Included only by the files compiled for
// SSSE3 or above; everything here has internal linkage, so each such file gets its own copy
// built for its own instruction set and none can stand in for another's.
#pragma once

#include <tmmintrin.h>

#include <cstddef>

#include "codec/kernels_lanes.h"

namespace tavrel {
namespace {

// Whether this machine can run the SSSE3 paths.
inline bool SupportedSsse3() {
    return __builtin_cpu_supports("ssse3");
}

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

[[gnu::always_inline]] inline __m128i Load16(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

[[gnu::always_inline]] inline void Store16(void* at, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(at), v);
}

// Encodes `blocks` blocks of 45 bytes into full lines of `kLead` (none when '\0'), 60
// characters and "\n"; `to_chars` maps a vector of six-bit values to characters (a lambda, so
// that it is inlined; a function pointer is called). Each round
// reads src[0, 45) and writes one line: the loads start at 0, 12, 24 and 29 (the last one's
// groups at its bytes 4..15), so none reads past the block; they give characters 0..15,
// 16..31, 32..47 and 44..59, and 44..47 are stored twice with equal values.
template <char kLead, typename ToChars>
[[gnu::always_inline]] inline void EncodeFullLines16(const unsigned char* src, std::size_t blocks,
                                                     char* dst, ToChars to_chars) {
    constexpr std::size_t kAt = kLead == '\0' ? 0 : 1;
    for (std::size_t b = 0; b < blocks; ++b, src += 45, dst += kAt + 61) {
        if constexpr (kAt != 0) dst[0] = kLead;
        Store16(dst + kAt, to_chars(SpreadToSextets(SpreadGroups(Load16(src), 0))));
        Store16(dst + kAt + 16, to_chars(SpreadToSextets(SpreadGroups(Load16(src + 12), 0))));
        Store16(dst + kAt + 32, to_chars(SpreadToSextets(SpreadGroups(Load16(src + 24), 0))));
        Store16(dst + kAt + 44, to_chars(SpreadToSextets(SpreadGroups(Load16(src + 29), 4))));
        dst[kAt + 60] = '\n';
    }
}

// Decoding. Bytes 2, 1, 0 of each lane to places 0..11; places 12..15 zero.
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

[[gnu::always_inline]] inline bool AllZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

// The 45 bytes of a full line's 60 six-bit values, given as its values 0..15, 16..31, 32..47
// and 44..59, to out[0, 45) exactly.
[[gnu::always_inline]] inline void StoreLineBytes16(__m128i s0, __m128i s1, __m128i s2, __m128i s3,
                                                    unsigned char* out) {
    const __m128i packed = PackedOrder();
    // Bytes 33..44 of the line go to places 4..15 of the last store, which starts at byte 29.
    const __m128i packed_high =
        _mm_setr_epi8(-1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12);
    const __m128i b2 = SextetsToBytes(s2, packed);  // bytes 24..35 at places 0..11
    // Bytes 29..44: 29..35 from b2 (its places 5..11 shifted down; places 7..10 of the shifted
    // vector are b2's zeros, 4..6 equal to what the last set holds there) and 33..44 from the
    // last set.
    const __m128i tail = _mm_or_si128(SextetsToBytes(s3, packed_high), _mm_srli_si128(b2, 5));
    // Each store but the last leaves zeros in its places 12..15, which the next one covers.
    Store16(out, SextetsToBytes(s0, packed));
    Store16(out + 12, SextetsToBytes(s1, packed));
    Store16(out + 24, b2);
    Store16(out + 29, tail);
}

// A full line's 60 characters at chars[0, 60) to 45 bytes at out[0, 45), nothing else read or
// written; false, with nothing written, when a character is not one of the codec's.
// `to_sextets` gives a vector's six-bit values and a vector that is nonzero where a character
// is not valid (members `values` and `bad`).
template <typename ToSextets>
[[gnu::always_inline]] inline bool DecodeFullLine16(const char* chars, unsigned char* out,
                                                    ToSextets to_sextets) {
    const auto v0 = to_sextets(Load16(chars));
    const auto v1 = to_sextets(Load16(chars + 16));
    const auto v2 = to_sextets(Load16(chars + 32));
    const auto v3 = to_sextets(Load16(chars + 44));
    if (!AllZero(_mm_or_si128(_mm_or_si128(v0.bad, v1.bad), _mm_or_si128(v2.bad, v3.bad)))) {
        return false;
    }
    StoreLineBytes16(v0.values, v1.values, v2.values, v3.values, out);
    return true;
}

}  // namespace
}  // namespace tavrel
