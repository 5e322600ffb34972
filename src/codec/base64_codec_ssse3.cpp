// The SSSE3 base64 path: one 16-byte vector carries 12 bytes <-> 16 characters, four vectors a
// full line. This file alone is compiled with -mssse3; what it includes has internal linkage
// or is declared only, so no SSSE3 code can leak into the rest of the program.
#include "codec/base64_codec_paths.h"
#include "codec/base64_codec_simd128.h"

namespace tavrel {

namespace {

void EncodeBlocksSsse3(const unsigned char* src, std::size_t blocks, char* dst) {
    EncodeFullLines16<'\0'>(src, blocks, dst, [](__m128i six) { return SextetsToChars(six); });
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
    return n == kBase64LineChars
               ? DecodeFullLine16(line, out, [](__m128i v) { return CharsToSextets(v); })
               : DecodeOtherLine(line, n, out);
}

Base64LinesDone DecodeLinesSsse3(const char* src, std::size_t len, std::size_t max_lines,
                                 unsigned char* dst) {
    return DecodeLinesWith(src, len, max_lines, dst, DecodeLine);
}

}  // namespace

const Base64Codec kSsse3Base64Codec = {"ssse3", EncodeBlocksSsse3, DecodeLinesSsse3,
                                       SupportedSsse3};

}  // namespace tavrel
