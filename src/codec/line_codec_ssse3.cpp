// The SSSE3 path: one 16-byte vector carries 12 bytes <-> 16 characters, four vectors a line.
// This file alone is compiled with -mssse3; it includes nothing that other files also
// instantiate, so no SSSE3 code can leak into the rest of the program.
#include <tmmintrin.h>

#include "codec/line_codec_paths.h"

namespace tavrel {

namespace {

// Encoding: the bytes of each group a, b, c are spread to a 32-bit lane as b a c b, so that
// the low 16 bits hold a:b and the high 16 bits b:c, big-endian; a multiply then moves each
// six-bit field to a byte of its own. `at` is where the four groups start in the vector.
[[gnu::always_inline]] inline __m128i SpreadGroups(__m128i bytes, int at) {
    const char o = static_cast<char>(at);
    const __m128i order = _mm_setr_epi8(
        static_cast<char>(o + 1), o, static_cast<char>(o + 2), static_cast<char>(o + 1),
        static_cast<char>(o + 4), static_cast<char>(o + 3), static_cast<char>(o + 5),
        static_cast<char>(o + 4), static_cast<char>(o + 7), static_cast<char>(o + 6),
        static_cast<char>(o + 8), static_cast<char>(o + 7), static_cast<char>(o + 10),
        static_cast<char>(o + 9), static_cast<char>(o + 11), static_cast<char>(o + 10));
    return _mm_shuffle_epi8(bytes, order);
}

// Spread groups to characters: each byte becomes its six-bit value s (0..63) and then the
// character ((s + 63) mod 64) + 33, which is s + 32 for s >= 1 and the grave accent for 0.
[[gnu::always_inline]] inline __m128i GroupsToChars(__m128i spread) {
    // Fields 1 and 3 (counting from 0) sit at bits 4..9 and 0..5 of their halves and move up
    // by a low multiply; fields 0 and 2 sit at bits 10..15 and 6..11 and move down by a high one.
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(spread, _mm_set1_epi32(0x0FC0FC00)),
                                         _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(spread, _mm_set1_epi32(0x003F03F0)),
                                        _mm_set1_epi32(0x01000010));
    const __m128i six = _mm_or_si128(high, low);
    const __m128i rotated = _mm_and_si128(_mm_add_epi8(six, _mm_set1_epi8(63)), _mm_set1_epi8(63));
    return _mm_add_epi8(rotated, _mm_set1_epi8(33));
}

void EncodeBlocksSsse3(const unsigned char* src, std::size_t blocks, char* dst) {
    // Each round reads src[0, 45) and writes dst[0, 62): the four loads start at 0, 12, 24 and
    // 29 (the last one's groups at its bytes 4..15), so none reads past the block; they give
    // characters 0..15, 16..31, 32..47 and 44..59, and 44..47 are stored twice with equal
    // values.
    for (std::size_t b = 0; b < blocks; ++b, src += 45, dst += 62) {
        const auto* in = reinterpret_cast<const __m128i*>(src);
        const __m128i c0 = GroupsToChars(SpreadGroups(_mm_loadu_si128(in), 0));
        const __m128i c1 = GroupsToChars(
            SpreadGroups(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12)), 0));
        const __m128i c2 = GroupsToChars(
            SpreadGroups(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 24)), 0));
        const __m128i c3 = GroupsToChars(
            SpreadGroups(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 29)), 4));
        dst[0] = 'M';
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 1), c0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 17), c1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 33), c2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 45), c3);
        dst[61] = '\n';
    }
}

// Decoding: characters less 32 are 0..64 on a standard line; anything above 64 (including
// the wrapped codes below the space) is a character outside 0x20..0x60.
struct Values {
    __m128i six;  // the six-bit values; the grave accent's 64 has become 0
    __m128i bad;  // nonzero bytes where the character is outside 0x20..0x60
};

[[gnu::always_inline]] inline Values CharsToValues(__m128i chars) {
    const __m128i offset = _mm_sub_epi8(chars, _mm_set1_epi8(0x20));
    return {_mm_and_si128(offset, _mm_set1_epi8(0x3F)), _mm_subs_epu8(offset, _mm_set1_epi8(0x40))};
}

// Four six-bit values to the 24-bit group in each 32-bit lane, then its three bytes in order
// to the lane's place in the result (unused places zero).
[[gnu::always_inline]] inline __m128i ValuesToBytes(__m128i six, __m128i order) {
    const __m128i pairs = _mm_maddubs_epi16(six, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(groups, order);
}

std::size_t DecodeLinesSsse3(const char* src, std::size_t len, std::size_t max_lines,
                             unsigned char* dst, std::size_t* consumed) {
    // Bytes 2, 1, 0 of each lane to places 0..11; places 12..15 zero.
    const __m128i packed = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // Bytes 33..44 of the line go to places 4..15 of the last store, which starts at byte 29.
    const __m128i packed_high =
        _mm_setr_epi8(-1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12);
    std::size_t pos = 0;
    std::size_t lines = 0;
    // Each round looks at src[pos, pos + 63): a line of 62 and the byte after it, or a whole
    // line of 63, so it never reads past len; a last line of 62 at the very end is left to the
    // reference loop below. Lines are decoded only when every check has passed, and each
    // writes exactly dst[45 * lines, 45 * lines + 45).
    while (lines < max_lines && len - pos >= 63) {
        const char* line = src + pos;
        const std::size_t line_len = FullLineFrame(line);
        if (line_len == 0) break;
        // Characters 0..15, 16..31, 32..47 and 44..59 of the line (which start at line + 1).
        const Values v0 =
            CharsToValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 1)));
        const Values v1 =
            CharsToValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 17)));
        const Values v2 =
            CharsToValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 33)));
        const Values v3 =
            CharsToValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 45)));
        const __m128i bad =
            _mm_or_si128(_mm_or_si128(v0.bad, v1.bad), _mm_or_si128(v2.bad, v3.bad));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF) break;

        unsigned char* out = dst + 45 * lines;
        const __m128i b2 = ValuesToBytes(v2.six, packed);  // bytes 24..35 at places 0..11
        // Bytes 29..44: 29..35 from b2 (its places 5..11 shifted down; places 7..10 of the
        // shifted vector are b2's zeros) and 33..44 from the last group set.
        const __m128i tail =
            _mm_or_si128(ValuesToBytes(v3.six, packed_high), _mm_srli_si128(b2, 5));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ValuesToBytes(v0.six, packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), ValuesToBytes(v1.six, packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), b2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 29), tail);
        pos += line_len;
        ++lines;
    }
    std::size_t rest = 0;
    lines += DecodeLinesScalar(src + pos, len - pos, max_lines - lines, dst + 45 * lines, &rest);
    *consumed = pos + rest;
    return lines;
}

bool SupportedSsse3() {
    return __builtin_cpu_supports("ssse3");
}

}  // namespace

const LineCodec kSsse3Codec = {"ssse3", EncodeBlocksSsse3, DecodeLinesSsse3, SupportedSsse3};

}  // namespace tavrel
