// The AVX2 base64 path: each 128-bit half of a vector carries 12 bytes <-> 16 characters, two
// vectors a full line. This file alone is compiled with -mavx2; it includes nothing that other
// files also instantiate (base64_codec_simd128.h has internal linkage), so no AVX2 code can
// leak into the rest of the program.
#include <immintrin.h>

#include "codec/base64_codec_paths.h"
#include "codec/base64_codec_simd128.h"

namespace tavrel {

namespace {

// Two unaligned 16-byte loads as the low and high halves of one vector.
[[gnu::always_inline]] inline __m256i LoadHalves(const void* low, const void* high) {
    const __m128i lo = _mm_loadu_si128(static_cast<const __m128i*>(low));
    const __m128i hi = _mm_loadu_si128(static_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The same 16 bytes in both halves, for per-half table look-ups.
[[gnu::always_inline]] inline __m256i BothHalves(__m128i table) {
    return _mm256_broadcastsi128_si256(table);
}

// Encoding, as in the 16-character step (base64_codec_simd128.h) but two halves at a time: each
// group a, b, c is spread to a 32-bit lane as b a c b, multiplies move each six-bit value to a
// byte of its own, and a table indexed by the value's range gives the offset to its character.
[[gnu::always_inline]] inline __m256i GroupsToChars(__m256i bytes, __m256i order) {
    const __m256i spread = _mm256_shuffle_epi8(bytes, order);
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(spread, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
    const __m256i six = _mm256_or_si256(high, low);
    const __m256i offsets = BothHalves(Table(kCharOffsetByRange));
    const __m256i upper =
        _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), six), _mm256_set1_epi8(13));
    const __m256i index = _mm256_or_si256(_mm256_subs_epu8(six, _mm256_set1_epi8(51)), upper);
    return _mm256_add_epi8(six, _mm256_shuffle_epi8(offsets, index));
}

// Stores a vector of characters. The compiler must not reorder these stores: the classic
// codec's encode measured a fifth faster with the stores of a round in address order.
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
    // 21..32 and (loaded from 29, so as not to read past the block) 33..44; characters 28..31
    // are stored twice with equal values.
    std::size_t b = 0;
    // Two blocks a round, both encoded before either is stored. Each round reads src[0, 90)
    // and writes dst[0, 122); at least two blocks remain whenever a round starts.
    for (; b + 2 <= blocks; b += 2, src += 2 * kBase64BlockBytes, dst += 2 * kBase64LineBytes) {
        const __m256i head0 = GroupsToChars(LoadHalves(src, src + 12), order);
        const __m256i tail0 = GroupsToChars(LoadHalves(src + 21, src + 29), order_tail);
        const __m256i head1 = GroupsToChars(LoadHalves(src + 45, src + 57), order);
        const __m256i tail1 = GroupsToChars(LoadHalves(src + 66, src + 74), order_tail);
        StoreInOrder(dst, head0);
        StoreInOrder(dst + 28, tail0);
        dst[60] = '\n';
        StoreInOrder(dst + 61, head1);
        StoreInOrder(dst + 89, tail1);
        dst[121] = '\n';
    }
    if (b < blocks) {
        StoreInOrder(dst, GroupsToChars(LoadHalves(src, src + 12), order));
        StoreInOrder(dst + 28, GroupsToChars(LoadHalves(src + 21, src + 29), order_tail));
        dst[60] = '\n';
    }
}

// Decoding: each character is checked by its two halves, with the tables of the 16-character
// step (base64_codec_simd128.h) in both halves.
struct Sextets32 {
    __m256i values;  // the six-bit values where the characters are valid
    __m256i bad;     // nonzero bytes where they are not
};

[[gnu::always_inline]] inline Sextets32 CharsToSextets(__m256i chars) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(chars, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), nibble);
    const __m256i bad =
        _mm256_and_si256(_mm256_shuffle_epi8(BothHalves(Table(kBadByLow)), low),
                         _mm256_shuffle_epi8(BothHalves(Table(kClassByHigh)), high));
    const __m256i slash =
        _mm256_and_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('/')), _mm256_set1_epi8(-3));
    const __m256i offset =
        _mm256_add_epi8(_mm256_shuffle_epi8(BothHalves(Table(kOffsetByHigh)), high), slash);
    return {_mm256_add_epi8(chars, offset), bad};
}

// 32 six-bit values to their 24 bytes at places 0..23; places 24..31 zero.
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

[[gnu::always_inline]] inline __m256i Load32(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// A full line's 60 characters at line[0, 60) to 45 bytes at out[0, 45), nothing else read or
// written; false, with nothing written, when a character is not in the alphabet.
[[gnu::always_inline]] inline bool DecodeFullLine(const char* line, unsigned char* out) {
    // Characters 0..31 and 28..59.
    const Sextets32 head = CharsToSextets(Load32(line));
    const Sextets32 tail = CharsToSextets(Load32(line + 28));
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

// A line of any other length: text[0, n), n a positive multiple of 4, to 3n/4 bytes at
// out[0, 3n/4) exactly. Every character is checked before anything is written; false, with
// nothing written, when one is not in the alphabet.
bool DecodeOtherLine(const char* text, std::size_t n, unsigned char* out) {
    if (n < 16) {
        if (!IsAllBase64(text, n)) return false;
        DecodeBase64Groups(text, n / 4, out);
        return true;
    }
    // Steps of 32 and then 16 from the start, then the 16 characters that end the line
    // (overlapping).
    __m256i bad = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) bad = _mm256_or_si256(bad, CharsToSextets(Load32(text + i)).bad);
    __m128i bad16 = _mm_or_si128(_mm256_castsi256_si128(bad), _mm256_extracti128_si256(bad, 1));
    for (; i + 16 <= n; i += 16) bad16 = _mm_or_si128(bad16, Bad16(text + i));
    if (!AllZero(bad16) || (i < n && !TailValid(text, n))) return false;
    // A 32-character round writes 32 bytes, its 24 and 8 zeros, and leaves at least 12
    // characters (9 bytes); a 16-character round writes 16 bytes, its 12 and 4 zeros, and
    // leaves at least 8 (6 bytes). The zeros are covered by the next round or the tail, which
    // has 8..20 characters, so nothing past out[3n/4) is written.
    i = 0;
    for (; i + 44 <= n; i += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i / 4 * 3),
                            SextetsToBytes(CharsToSextets(Load32(text + i)).values));
    }
    for (; i + 24 <= n; i += 16) Decode16(text + i, out + i / 4 * 3);
    DecodeTail(text, i, n, out);
    return true;
}

// Decodes the line at `line` of text length `n`, a positive multiple of 4.
[[gnu::always_inline]] inline bool DecodeLine(const char* line, std::size_t n, unsigned char* out) {
    return n == kBase64LineChars ? DecodeFullLine(line, out) : DecodeOtherLine(line, n, out);
}

Base64LinesDone DecodeLinesAvx2(const char* src, std::size_t len, std::size_t max_lines,
                                unsigned char* dst) {
    return DecodeLinesWith(src, len, max_lines, dst, DecodeLine);
}

bool SupportedAvx2() {
    return __builtin_cpu_supports("avx2");
}

}  // namespace

const Base64Codec kAvx2Base64Codec = {"avx2", EncodeBlocksAvx2, DecodeLinesAvx2, SupportedAvx2};

}  // namespace tavrel
