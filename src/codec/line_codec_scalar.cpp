// The reference bulk paths, written on the group codec.
#include "codec/line_codec.h"
#include "codec/line_codec_paths.h"
#include "codec/uu_format.h"

namespace tavrel {

namespace {

void EncodeBlocksScalar(const unsigned char* src, std::size_t blocks, char* dst) {
    for (std::size_t b = 0; b < blocks; ++b) {
        EncodeBodyLine(src + b * kBlockBytes, kBlockBytes, dst + b * kBodyLineBytes);
    }
}

bool SupportedAlways() {
    return true;
}

}  // namespace

std::size_t StandardLineLength(const char* src, std::size_t len) {
    // A full body line and its line end; the ends first, which reject most other lines at once.
    if (len < 62 || src[0] != 'M') return 0;
    std::size_t line_len = 0;
    if (src[61] == '\n') {
        line_len = 62;
    } else if (src[61] == '\r' && len >= 63 && src[62] == '\n') {
        line_len = 63;
    } else {
        return 0;
    }
    return IsFullBodyLine(std::string_view(src, kBodyLineBytes - 1)) ? line_len : 0;
}

std::size_t DecodeLinesScalar(const char* src, std::size_t len, std::size_t max_lines,
                              unsigned char* dst, std::size_t* consumed) {
    std::size_t pos = 0;
    std::size_t lines = 0;
    while (lines < max_lines) {
        const std::size_t line_len = StandardLineLength(src + pos, len - pos);
        if (line_len == 0) break;
        for (std::size_t g = 0; g < 15; ++g) DecodeGroup(src + pos + 1 + 4 * g, dst + 3 * g);
        dst += kBlockBytes;
        pos += line_len;
        ++lines;
    }
    *consumed = pos;
    return lines;
}

const LineCodec kScalarCodec = {"scalar", EncodeBlocksScalar, DecodeLinesScalar, SupportedAlways};

}  // namespace tavrel
