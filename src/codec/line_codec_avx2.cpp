// The AVX2 path: each 128-bit half of a vector carries 12 bytes <-> 16 characters, two vectors
// a line. This file alone is compiled with -mavx2; it includes nothing that other files also
// instantiate, so no AVX2 code can leak into the rest of the program.
#include <immintrin.h>

#include "codec/line_codec_paths.h"

namespace tavrel {

namespace {

// Two unaligned 16-byte loads as the low and high halves of one vector.
[[gnu::always_inline]] inline __m256i LoadHalves(const void* low, const void* high) {
    const __m128i lo = _mm_loadu_si128(static_cast<const __m128i*>(low));
    const __m128i hi = _mm_loadu_si128(static_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Encoding, as in the SSSE3 path but two halves at a time: each group a, b, c is spread to a
// 32-bit lane as b a c b, then a multiply moves each six-bit field to a byte of its own, and
// the value s becomes the character ((s + 63) mod 64) + 33 (the grave accent for 0).
[[gnu::always_inline]] inline __m256i GroupsToChars(__m256i bytes, __m256i order) {
    const __m256i spread = _mm256_shuffle_epi8(bytes, order);
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(spread, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
    const __m256i six = _mm256_or_si256(high, low);
    const __m256i rotated =
        _mm256_and_si256(_mm256_add_epi8(six, _mm256_set1_epi8(63)), _mm256_set1_epi8(63));
    return _mm256_add_epi8(rotated, _mm256_set1_epi8(33));
}

// Stores a vector of characters. The compiler must not reorder these stores: the four of a
// round in address order measured a fifth faster than interleaved.
[[gnu::always_inline]] inline void StoreInOrder(char* dst, __m256i chars) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), chars);
    asm volatile("" ::: "memory");
}

void EncodeBlocksAvx2(const unsigned char* src, std::size_t blocks, char* dst) {
    // Groups at bytes 0..11 of each half.
    const __m256i order = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                           1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    // Low half's groups at bytes 0..11, high half's at bytes 4..15.
    const __m256i order_tail =
        _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                         5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14);
    // A block's characters 0..31 come from its bytes 0..11 and 12..23, and 28..59 from bytes
    // 21..32 and (loaded from 29, so as not to read past the block) 33..44.
    std::size_t b = 0;
    // Two blocks a round, both encoded before either is stored (measured about 12 % faster than
    // one block a round). Each round reads src[0, 90) and writes dst[0, 124); at least two
    // blocks remain whenever a round starts.
    for (; b + 2 <= blocks; b += 2, src += 90, dst += 124) {
        const __m256i head0 = GroupsToChars(LoadHalves(src, src + 12), order);
        const __m256i tail0 = GroupsToChars(LoadHalves(src + 21, src + 29), order_tail);
        const __m256i head1 = GroupsToChars(LoadHalves(src + 45, src + 57), order);
        const __m256i tail1 = GroupsToChars(LoadHalves(src + 66, src + 74), order_tail);
        // Characters 28..31 of each block are stored twice with equal values.
        dst[0] = 'M';
        dst[61] = '\n';
        dst[62] = 'M';
        dst[123] = '\n';
        StoreInOrder(dst + 1, head0);
        StoreInOrder(dst + 29, tail0);
        StoreInOrder(dst + 63, head1);
        StoreInOrder(dst + 91, tail1);
    }
    if (b < blocks) {
        dst[0] = 'M';
        dst[61] = '\n';
        StoreInOrder(dst + 1, GroupsToChars(LoadHalves(src, src + 12), order));
        StoreInOrder(dst + 29, GroupsToChars(LoadHalves(src + 21, src + 29), order_tail));
    }
}

// Decoding: characters less 32 are 0..64 on a standard line; anything above 64 (including the
// wrapped codes below the space) is a character outside 0x20..0x60. The grave accent's 64
// becomes 0 under the six-bit mask.
[[gnu::always_inline]] inline __m256i ValuesToBytes(__m256i offset) {
    const __m256i six = _mm256_and_si256(offset, _mm256_set1_epi8(0x3F));
    const __m256i pairs = _mm256_maddubs_epi16(six, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    // Bytes 2, 1, 0 of each lane to places 0..11 of each half, then the two halves' twelve
    // bytes together at places 0..23.
    const __m256i order =
        _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                         2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i halves = _mm256_shuffle_epi8(groups, order);
    return _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

std::size_t DecodeLinesAvx2(const char* src, std::size_t len, std::size_t max_lines,
                            unsigned char* dst, std::size_t* consumed) {
    const __m256i space = _mm256_set1_epi8(0x20);
    const __m256i limit = _mm256_set1_epi8(0x40);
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
        // Characters 0..31 and 28..59 of the line (which start at line + 1).
        const __m256i head =
            _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 1)), space);
        const __m256i tail =
            _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 29)), space);
        const __m256i bad =
            _mm256_or_si256(_mm256_subs_epu8(head, limit), _mm256_subs_epu8(tail, limit));
        if (!_mm256_testz_si256(bad, bad)) break;

        // Bytes 0..23 from the head and 21..44 from the tail: the head's store leaves junk in
        // 24..31, which the tail's two stores (21..36, 37..44) cover; nothing past 44 is written.
        unsigned char* out = dst + 45 * lines;
        const __m256i head_bytes = ValuesToBytes(head);
        const __m256i tail_bytes = ValuesToBytes(tail);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), head_bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 21), _mm256_castsi256_si128(tail_bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 37),
                         _mm256_extracti128_si256(tail_bytes, 1));
        pos += line_len;
        ++lines;
    }
    std::size_t rest = 0;
    lines += DecodeLinesScalar(src + pos, len - pos, max_lines - lines, dst + 45 * lines, &rest);
    *consumed = pos + rest;
    return lines;
}

bool SupportedAvx2() {
    return __builtin_cpu_supports("avx2");
}

}  // namespace

const LineCodec kAvx2Codec = {"avx2", EncodeBlocksAvx2, DecodeLinesAvx2, SupportedAvx2};

}  // namespace tavrel
