// The SSSE3 path: one 16-byte vector carries 12 bytes <-> 16 characters, four vectors a line.
// This file alone is compiled with -mssse3; what it includes has internal linkage or is
// declared only, so no SSSE3 code can leak into the rest of the program.
#include "codec/kernels_ssse3.h"
#include "codec/line_codec_paths.h"

namespace tavrel {

namespace {

// Six-bit values to characters: s becomes ((s + 63) mod 64) + 33, which is s + 32 for s >= 1
// and the grave accent for 0.
[[gnu::always_inline]] inline __m128i UuChars(__m128i six) {
    const __m128i rotated = _mm_and_si128(_mm_add_epi8(six, _mm_set1_epi8(63)), _mm_set1_epi8(63));
    return _mm_add_epi8(rotated, _mm_set1_epi8(33));
}

void EncodeBlocksSsse3(const unsigned char* src, std::size_t blocks, char* dst) {
    EncodeFullLines16<'M'>(src, blocks, dst, [](__m128i six) { return UuChars(six); });
}

// Characters less 32 are 0..64 on a standard line; anything above 64 (including the wrapped
// codes below the space) is a character outside 0x20..0x60.
struct UuValues {
    __m128i values;  // the six-bit values; the grave accent's 64 has become 0
    __m128i bad;     // nonzero bytes where the character is outside 0x20..0x60
};

[[gnu::always_inline]] inline UuValues UuSextets(__m128i chars) {
    const __m128i offset = _mm_sub_epi8(chars, _mm_set1_epi8(0x20));
    return {_mm_and_si128(offset, _mm_set1_epi8(0x3F)), _mm_subs_epu8(offset, _mm_set1_epi8(0x40))};
}

std::size_t DecodeLinesSsse3(const char* src, std::size_t len, std::size_t max_lines,
                             unsigned char* dst, std::size_t* consumed) {
    return DecodeLinesWith(
        src, len, max_lines, dst, consumed, [](const char* chars, unsigned char* out) {
            return DecodeFullLine16(chars, out, [](__m128i v) { return UuSextets(v); });
        });
}

}  // namespace

const LineCodec kSsse3Codec = {"ssse3", EncodeBlocksSsse3, DecodeLinesSsse3, SupportedSsse3};

}  // namespace tavrel
