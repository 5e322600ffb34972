// The AVX2 path: each 128-bit half of a vector carries 12 bytes <-> 16 characters, two vectors
// a line. This file alone is compiled with -mavx2; what it includes has internal linkage or is
// declared only, so no AVX2 code can leak into the rest of the program.
#include "codec/kernels_avx2.h"
#include "codec/line_codec_paths.h"
#include "codec/line_codec_simd.h"

namespace tavrel {

namespace {

void EncodeBlocksAvx2(const unsigned char* src, std::size_t blocks, char* dst) {
    EncodeFullLines32<'M'>(src, blocks, dst, [](__m256i six) { return UuChars(six); });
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
