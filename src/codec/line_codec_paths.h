// Internal to the codec: the paths that line_codec.cpp chooses from.
#pragma once

#include <cstddef>

#include "codec/line_codec.h"

namespace tavrel {

extern const LineCodec kScalarCodec;
// Built on x86-64 only, each in a file of its own compiled for its instruction set.
extern const LineCodec kSsse3Codec;
extern const LineCodec kAvx2Codec;

// The length (62 or 63) of the standard body line at src, or 0 when src[0, len) does not
// start with a whole one. Shared by the fast paths for their tails.
std::size_t StandardLineLength(const char* src, std::size_t len);

// The length (62 or 63) of the line at `line` when it starts with "M" and has its line end
// where a full line's is, else 0; the characters between are not looked at. Reads at most
// line[0, 63): the caller guarantees 63 readable bytes.
inline std::size_t FullLineFrame(const char* line) {
    if (line[0] != 'M') return 0;
    if (line[61] == '\n') return 62;
    if (line[61] == '\r' && line[62] == '\n') return 63;
    return 0;
}

// The reference decode loop, which fast paths call for the lines they leave.
std::size_t DecodeLinesScalar(const char* src, std::size_t len, std::size_t max_lines,
                              unsigned char* dst, std::size_t* consumed);

}  // namespace tavrel
