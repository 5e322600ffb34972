// Internal to the codec's AVX2 paths: the 32-byte steps that the classic and the base64 codec
// share. Each 128-bit half of a vector carries four groups, 12 bytes <-> 16 six-bit values, so
// a full line of 45 bytes is two vectors; the codecs differ only in how values become
// characters and back. Included only by the files compiled for AVX2; everything here has
// internal linkage, so no AVX2 code can stand in for another file's.
#pragma once

#include <immintrin.h>

#include <cstddef>

#include "codec/kernels_lanes.h"

namespace tavrel {
namespace {

// Whether this machine can run the AVX2 paths.
inline bool SupportedAvx2() {
    return __builtin_cpu_supports("avx2");
}

// Two unaligned 16-byte loads as the low and high halves of one vector.
[[gnu::always_inline]] inline __m256i LoadHalves(const void* low, const void* high) {
    const __m128i lo = _mm_loadu_si128(static_cast<const __m128i*>(low));
    const __m128i hi = _mm_loadu_si128(static_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

[[gnu::always_inline]] inline __m256i Load32(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Stores a vector of characters. The compiler must not reorder these stores: the four of a
// round in address order measured a fifth faster than interleaved.
[[gnu::always_inline]] inline void StoreInOrder(char* dst, __m256i chars) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), chars);
    asm volatile("" ::: "memory");
}

// Encoding: the groups a, b, c of each half, at its bytes 0..11 (`order` HeadOrder) or 4..15
// in the high half (TailOrder), are spread to 32-bit lanes as b a c b, and multiplies move
// each six-bit value to a byte of its own, in order.
[[gnu::always_inline]] inline __m256i HeadOrder() {
    return _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                            1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
}

[[gnu::always_inline]] inline __m256i TailOrder() {
    return _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                            5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14);
}

[[gnu::always_inline]] inline __m256i GroupsToSextets(__m256i bytes, __m256i order) {
    const __m256i spread = _mm256_shuffle_epi8(bytes, order);
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(spread, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(high, low);
}

// Encodes `blocks` blocks of 45 bytes into full lines of `kLead` (none when '\0'), 60
// characters and "\n"; `to_chars` maps a vector of six-bit values to characters (a lambda, so
// that it is inlined; a function pointer is called). A block's
// characters 0..31 come from its bytes 0..11 and 12..23, and 28..59 from bytes 21..32 and
// (loaded from 29, so as not to read past the block) 33..44; characters 28..31 are stored
// twice with equal values.
template <char kLead, typename ToChars>
[[gnu::always_inline]] inline void EncodeFullLines32(const unsigned char* src, std::size_t blocks,
                                                     char* dst, ToChars to_chars) {
    constexpr std::size_t kAt = kLead == '\0' ? 0 : 1;
    constexpr std::size_t kLine = kAt + 61;
    const __m256i head_order = HeadOrder();
    const __m256i tail_order = TailOrder();
    const auto head = [&](const unsigned char* block) {
        return to_chars(GroupsToSextets(LoadHalves(block, block + 12), head_order));
    };
    const auto tail = [&](const unsigned char* block) {
        return to_chars(GroupsToSextets(LoadHalves(block + 21, block + 29), tail_order));
    };
    std::size_t b = 0;
    // Two blocks a round, both encoded before either is stored (measured about 12 % faster
    // than one block a round). Each round reads src[0, 90) and writes two lines; at least two
    // blocks remain whenever a round starts.
    for (; b + 2 <= blocks; b += 2, src += 90, dst += 2 * kLine) {
        const __m256i head0 = head(src);
        const __m256i tail0 = tail(src);
        const __m256i head1 = head(src + 45);
        const __m256i tail1 = tail(src + 45);
        if constexpr (kAt != 0) {
            dst[0] = kLead;
            dst[kLine] = kLead;
        }
        dst[kAt + 60] = '\n';
        dst[kLine + kAt + 60] = '\n';
        StoreInOrder(dst + kAt, head0);
        StoreInOrder(dst + kAt + 28, tail0);
        StoreInOrder(dst + kLine + kAt, head1);
        StoreInOrder(dst + kLine + kAt + 28, tail1);
    }
    if (b < blocks) {
        if constexpr (kAt != 0) dst[0] = kLead;
        dst[kAt + 60] = '\n';
        StoreInOrder(dst + kAt, head(src));
        StoreInOrder(dst + kAt + 28, tail(src));
    }
}

// Decoding: 32 six-bit values to their 24 bytes at places 0..23; places 24..31 zero.
[[gnu::always_inline]] inline __m256i SextetsToBytes(__m256i six) {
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

// A full line's 60 characters at chars[0, 60) to 45 bytes at out[0, 45), nothing else read or
// written; false, with nothing written, when a character is not one of the codec's.
// `to_sextets` gives a vector's six-bit values and a vector that is nonzero where a character
// is not valid (members `values` and `bad`).
template <typename ToSextets>
[[gnu::always_inline]] inline bool DecodeFullLine32(const char* chars, unsigned char* out,
                                                    ToSextets to_sextets) {
    // Characters 0..31 and 28..59.
    const auto head = to_sextets(Load32(chars));
    const auto tail = to_sextets(Load32(chars + 28));
    const __m256i bad = _mm256_or_si256(head.bad, tail.bad);
    if (!_mm256_testz_si256(bad, bad)) return false;
    // Bytes 0..23 from the head and 21..44 from the tail: the head's store leaves zeros in
    // 24..31, which the tail's two stores (21..36, 37..44) cover; nothing past 44 is written.
    const __m256i tail_bytes = SextetsToBytes(tail.values);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), SextetsToBytes(head.values));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 21), _mm256_castsi256_si128(tail_bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 37), _mm256_extracti128_si256(tail_bytes, 1));
    return true;
}

}  // namespace
}  // namespace tavrel
