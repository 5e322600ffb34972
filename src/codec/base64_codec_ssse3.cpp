// The SSSE3 base64 path: one 16-byte vector carries 12 bytes <-> 16 characters, four vectors a
// full line. This file alone is compiled with -mssse3; it includes nothing that other files
// also instantiate (base64_codec_simd128.h has internal linkage), so no SSSE3 code can leak
// into the rest of the program.
#include "codec/base64_codec_paths.h"
#include "codec/base64_codec_simd128.h"

namespace tavrel {

namespace {

[[gnu::always_inline]] inline void EncodeVector(const unsigned char* src, int at, char* dst) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     SextetsToChars(SpreadToSextets(SpreadGroups(bytes, at))));
}

void EncodeBlocksSsse3(const unsigned char* src, std::size_t blocks, char* dst) {
    // Each round reads src[0, 45) and writes dst[0, 61): the loads start at 0, 12, 24 and 29
    // (the last one's groups at its bytes 4..15), so none reads past the block; they give
    // characters 0..15, 16..31, 32..47 and 44..59, and 44..47 are stored twice with equal
    // values.
    for (std::size_t b = 0; b < blocks; ++b, src += kBase64BlockBytes, dst += kBase64LineBytes) {
        EncodeVector(src, 0, dst);
        EncodeVector(src + 12, 0, dst + 16);
        EncodeVector(src + 24, 0, dst + 32);
        EncodeVector(src + 29, 4, dst + 44);
        dst[60] = '\n';
    }
}

// A full line's 60 characters at line[0, 60) to 45 bytes at out[0, 45), nothing else read or
// written; false, with nothing written, when a character is not in the alphabet.
[[gnu::always_inline]] inline bool DecodeFullLine(const char* line, unsigned char* out) {
    // Characters 0..15, 16..31, 32..47 and 44..59.
    const Sextets s0 = CharsToSextets(Load16(line));
    const Sextets s1 = CharsToSextets(Load16(line + 16));
    const Sextets s2 = CharsToSextets(Load16(line + 32));
    const Sextets s3 = CharsToSextets(Load16(line + 44));
    if (!AllZero(_mm_or_si128(_mm_or_si128(s0.bad, s1.bad), _mm_or_si128(s2.bad, s3.bad)))) {
        return false;
    }
    const __m128i packed = PackedOrder();
    // Bytes 33..44 of the line go to places 4..15 of the last store, which starts at byte 29.
    const __m128i packed_high =
        _mm_setr_epi8(-1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12);
    const __m128i b2 = SextetsToBytes(s2.values, packed);  // bytes 24..35 at places 0..11
    // Bytes 29..44: 29..35 from b2 (its places 5..11 shifted down; places 7..10 of the shifted
    // vector are b2's zeros, 4..6 equal to what the last set holds there) and 33..44 from the
    // last set.
    const __m128i tail =
        _mm_or_si128(SextetsToBytes(s3.values, packed_high), _mm_srli_si128(b2, 5));
    // Each store but the last leaves zeros in its places 12..15, which the next one covers.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SextetsToBytes(s0.values, packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), SextetsToBytes(s1.values, packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), b2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 29), tail);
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
    // Steps of 16 from the start, then the 16 characters that end the line (overlapping).
    __m128i bad = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) bad = _mm_or_si128(bad, Bad16(text + i));
    if (!AllZero(bad) || (i < n && !TailValid(text, n))) return false;
    // Each round writes 16 bytes, its 12 and 4 zeros that the next round or the tail covers:
    // at least 8 characters (6 bytes) remain after it. The tail has 8..20 characters.
    i = 0;
    for (; i + 24 <= n; i += 16) Decode16(text + i, out + i / 4 * 3);
    DecodeTail(text, i, n, out);
    return true;
}

// Decodes the line at `line` of text length `n`, a positive multiple of 4.
[[gnu::always_inline]] inline bool DecodeLine(const char* line, std::size_t n, unsigned char* out) {
    return n == kBase64LineChars ? DecodeFullLine(line, out) : DecodeOtherLine(line, n, out);
}

Base64LinesDone DecodeLinesSsse3(const char* src, std::size_t len, std::size_t max_lines,
                                 unsigned char* dst) {
    return DecodeLinesWith(src, len, max_lines, dst, DecodeLine);
}

bool SupportedSsse3() {
    return __builtin_cpu_supports("ssse3");
}

}  // namespace

const Base64Codec kSsse3Base64Codec = {"ssse3", EncodeBlocksSsse3, DecodeLinesSsse3,
                                       SupportedSsse3};

}  // namespace tavrel
