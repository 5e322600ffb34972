// The AVX2 path: each 128-bit half of a vector carries 12 bytes <-> 16 characters, two vectors
// a line. This file alone is compiled with -mavx2; what it includes has internal linkage or is
// declared only, so no AVX2 code can leak into the rest of the program.
#include "codec/kernels_avx2.h"
#include "codec/line_codec_paths.h"

namespace tavrel {

namespace {

// Six-bit values to characters: s becomes ((s + 63) mod 64) + 33 (the grave accent for 0).
[[gnu::always_inline]] inline __m256i UuChars(__m256i six) {
    const __m256i rotated =
        _mm256_and_si256(_mm256_add_epi8(six, _mm256_set1_epi8(63)), _mm256_set1_epi8(63));
    return _mm256_add_epi8(rotated, _mm256_set1_epi8(33));
}

void EncodeBlocksAvx2(const unsigned char* src, std::size_t blocks, char* dst) {
    EncodeFullLines32<'M'>(src, blocks, dst, [](__m256i six) { return UuChars(six); });
}

// Characters less 32 are 0..64 on a standard line; anything above 64 (including the wrapped
// codes below the space) is a character outside 0x20..0x60.
struct UuValues {
    __m256i values;  // the six-bit values; the grave accent's 64 has become 0
    __m256i bad;     // nonzero bytes where the character is outside 0x20..0x60
};

[[gnu::always_inline]] inline UuValues UuSextets(__m256i chars) {
    const __m256i offset = _mm256_sub_epi8(chars, _mm256_set1_epi8(0x20));
    return {_mm256_and_si256(offset, _mm256_set1_epi8(0x3F)),
            _mm256_subs_epu8(offset, _mm256_set1_epi8(0x40))};
}

std::size_t DecodeLinesAvx2(const char* src, std::size_t len, std::size_t max_lines,
                            unsigned char* dst, std::size_t* consumed) {
    return DecodeLinesWith(
        src, len, max_lines, dst, consumed, [](const char* chars, unsigned char* out) {
            return DecodeFullLine32(chars, out, [](__m256i v) { return UuSextets(v); });
        });
}

}  // namespace

const LineCodec kAvx2Codec = {"avx2", EncodeBlocksAvx2, DecodeLinesAvx2, SupportedAvx2};

}  // namespace tavrel
