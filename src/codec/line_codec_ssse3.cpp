// The SSSE3 path: one 16-byte vector carries 12 bytes <-> 16 characters, four vectors a line.
// This file alone is compiled with -mssse3; what it includes has internal linkage or is
// declared only, so no SSSE3 code can leak into the rest of the program.
#include "codec/kernels_ssse3.h"
#include "codec/line_codec_paths.h"
#include "codec/line_codec_simd.h"

namespace tavrel {

namespace {

void EncodeBlocksSsse3(const unsigned char* src, std::size_t blocks, char* dst) {
    EncodeFullLines16<'M'>(src, blocks, dst, [](__m128i six) { return UuChars(six); });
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
