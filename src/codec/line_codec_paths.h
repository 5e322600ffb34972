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

namespace {

// The walk over standard lines that the fast paths share; `decode_line(chars, out)` is the
// path's own decode of a line's 60 characters at chars[0, 60) to out[0, 45), false (with
// nothing written) when one is outside 0x20..0x60. Internal linkage: each fast path's file
// gets its own copy, built for its instruction set.
template <typename DecodeLine>
[[gnu::always_inline]] inline std::size_t DecodeLinesWith(const char* src, std::size_t len,
                                                          std::size_t max_lines, unsigned char* dst,
                                                          std::size_t* consumed,
                                                          DecodeLine decode_line) {
    std::size_t pos = 0;
    std::size_t lines = 0;
    // Each round looks at src[pos, pos + 63): a line of 62 and the byte after it, or a whole
    // line of 63, so it never reads past len; a last line of 62 at the very end is left to the
    // reference loop below. Each line decoded writes exactly dst[45 * lines, 45 * lines + 45).
    while (lines < max_lines && len - pos >= 63) {
        const char* line = src + pos;
        const std::size_t line_len = FullLineFrame(line);
        if (line_len == 0 || !decode_line(line + 1, dst + 45 * lines)) break;
        pos += line_len;
        ++lines;
    }
    std::size_t rest = 0;
    lines += DecodeLinesScalar(src + pos, len - pos, max_lines - lines, dst + 45 * lines, &rest);
    *consumed = pos + rest;
    return lines;
}

}  // namespace

}  // namespace tavrel
