// The AVX2 base64 path: each 128-bit half of a vector carries 12 bytes <-> 16 characters, two
// vectors a full line. This file alone is compiled with -mavx2; what it includes has internal
// linkage or is declared only, so no AVX2 code can leak into the rest of the program.
#include "codec/base64_codec_paths.h"
#include "codec/base64_codec_simd128.h"
#include "codec/kernels_avx2.h"

namespace tavrel {

namespace {

void EncodeBlocksAvx2(const unsigned char* src, std::size_t blocks, char* dst) {
    EncodeFullLines32<'\0'>(src, blocks, dst, [](__m256i six) { return SextetsToChars(six); });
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
    return n == kBase64LineChars
               ? DecodeFullLine32(line, out, [](__m256i chars) { return CharsToSextets(chars); })
               : DecodeOtherLine(line, n, out);
}

Base64LinesDone DecodeLinesAvx2(const char* src, std::size_t len, std::size_t max_lines,
                                unsigned char* dst) {
    return DecodeLinesWith(src, len, max_lines, dst, DecodeLine);
}

}  // namespace

const Base64Codec kAvx2Base64Codec = {"avx2", EncodeBlocksAvx2, DecodeLinesAvx2, SupportedAvx2};

}  // namespace tavrel
