// The reference: base64 one character and one group at a time, and the stream decoder.
#include <array>
#include <cstdint>
#include <cstring>

#include "codec/base64_codec.h"
#include "codec/base64_codec_paths.h"

namespace tavrel {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// The six-bit value of each character code; kBad for every code outside the alphabet ('='
// included).
constexpr std::uint8_t kBad = 0x80;

constexpr std::array<std::uint8_t, 256> MakeValues() {
    std::array<std::uint8_t, 256> values{};
    for (auto& v : values) v = kBad;
    for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}

constexpr std::array<std::uint8_t, 256> kValues = MakeValues();

std::uint8_t ValueOf(char c) {
    return kValues[static_cast<unsigned char>(c)];
}

void EncodeBase64BlocksScalar(const unsigned char* src, std::size_t blocks, char* dst) {
    for (std::size_t b = 0; b < blocks; ++b) {
        EncodeBase64Line(src + b * kBase64BlockBytes, kBase64BlockBytes,
                         dst + b * kBase64LineBytes);
    }
}

Base64LinesDone DecodeLinesScalar(const char* src, std::size_t len, std::size_t max_lines,
                                  unsigned char* dst) {
    Base64LinesDone done;
    while (done.lines < max_lines) {
        const char* line = src + done.consumed;
        std::size_t text_len = 0;
        const std::size_t line_len = FindBase64Line(line, len - done.consumed, &text_len);
        if (line_len == 0 || text_len == 0 || text_len % 4 != 0) break;
        if (!IsAllBase64(line, text_len)) break;
        DecodeBase64Groups(line, text_len / 4, dst + done.written);
        done.written += text_len / 4 * 3;
        done.consumed += line_len;
        ++done.lines;
    }
    return done;
}

bool Base64SupportedAlways() {
    return true;
}

}  // namespace

bool IsBase64EndLine(std::string_view line) {
    return line == kBase64EndLine;
}

std::size_t EncodeBase64Line(const unsigned char* bytes, std::size_t n, char* out) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; i += 3) {
        // The group's 24 bits, missing bytes as zeros; only the characters that carry bits of
        // real bytes are written, '=' in place of the others.
        const std::size_t have = n - i < 3 ? n - i : 3;
        std::uint32_t bits = std::uint32_t{bytes[i]} << 16;
        if (have > 1) bits |= std::uint32_t{bytes[i + 1]} << 8;
        if (have > 2) bits |= bytes[i + 2];
        out[at++] = kAlphabet[(bits >> 18) & 63];
        out[at++] = kAlphabet[(bits >> 12) & 63];
        out[at++] = have > 1 ? kAlphabet[(bits >> 6) & 63] : kPad;
        out[at++] = have > 2 ? kAlphabet[bits & 63] : kPad;
    }
    out[at++] = '\n';
    return at;
}

std::uint64_t Base64BodySize(std::uint64_t size) {
    const std::uint64_t rest = size % kBase64BlockBytes;
    return size / kBase64BlockBytes * kBase64LineBytes + (rest == 0 ? 0 : (rest + 2) / 3 * 4 + 1);
}

std::size_t EncodeBase64Body(const Base64Codec& codec, const unsigned char* src, std::size_t size,
                             char* dst) {
    const std::size_t blocks = size / kBase64BlockBytes;
    codec.encode_blocks(src, blocks, dst);
    std::size_t written = blocks * kBase64LineBytes;
    const std::size_t rest = size - blocks * kBase64BlockBytes;
    if (rest > 0)
        written += EncodeBase64Line(src + blocks * kBase64BlockBytes, rest, dst + written);
    return written;
}

bool IsAllBase64(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (ValueOf(text[i]) == kBad) return false;
    }
    return true;
}

void DecodeBase64Groups(const char* text, std::size_t groups, unsigned char* out) {
    for (std::size_t g = 0; g < groups; ++g, text += 4, out += 3) {
        const std::uint32_t bits = std::uint32_t{ValueOf(text[0])} << 18 |
                                   std::uint32_t{ValueOf(text[1])} << 12 |
                                   std::uint32_t{ValueOf(text[2])} << 6 | ValueOf(text[3]);
        out[0] = static_cast<unsigned char>(bits >> 16);
        out[1] = static_cast<unsigned char>(bits >> 8);
        out[2] = static_cast<unsigned char>(bits);
    }
}

std::size_t FindBase64Line(const char* src, std::size_t avail, std::size_t* text_len) {
    const void* feed = avail == 0 ? nullptr : std::memchr(src, '\n', avail);
    if (feed == nullptr) return 0;
    std::size_t text = static_cast<std::size_t>(static_cast<const char*>(feed) - src);
    const std::size_t line_len = text + 1;
    if (text > 0 && src[text - 1] == '\r') --text;
    *text_len = text;
    return line_len;
}

Base64Decoder::LineResult Base64Decoder::DecodeLine(std::string_view line, unsigned char* out) {
    LineResult result;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const std::uint8_t value = ValueOf(c);
        if (c == kPad) {
            // Padding stands only in a group's last two places, and a '=' in the third place
            // must be followed by another.
            if (m_count < 2) return {result.written, true, i};
            ++m_padding;
            m_bits <<= 6;
        } else if (value != kBad && m_padding == 0) {
            m_bits = m_bits << 6 | value;
        } else {
            return {result.written, true, i};
        }
        if (++m_count < 4) continue;
        // A whole group: 3 bytes, less one for each '='. Bits below the last whole byte of a
        // padded group are ignored, whatever they hold ("QR==" gives "A").
        const std::size_t bytes = 3u - m_padding;
        for (std::size_t b = 0; b < bytes; ++b) {
            out[result.written++] = static_cast<unsigned char>(m_bits >> (16 - 8 * b));
        }
        m_bits = 0;
        m_count = 0;
        m_padding = 0;
    }
    return result;
}

std::size_t Base64Decoder::Finish() {
    const std::size_t dropped = m_count;
    m_bits = 0;
    m_count = 0;
    m_padding = 0;
    return dropped;
}

std::size_t Base64Decoder::Unfinished(unsigned char* out) const {
    // Six bits for each character that is not padding; the bytes they fill whole.
    const unsigned sextets = m_count - m_padding;
    const std::size_t bytes = sextets * 6u / 8u;
    // The group's bits as if its missing characters were zeros, in the places of a whole group.
    const std::uint32_t bits = m_bits << (6u * (4u - m_count));
    for (std::size_t b = 0; b < bytes; ++b)
        out[b] = static_cast<unsigned char>(bits >> (16 - 8 * b));
    return bytes;
}

const Base64Codec kScalarBase64Codec = {"scalar", EncodeBase64BlocksScalar, DecodeLinesScalar,
                                        Base64SupportedAlways};

}  // namespace tavrel
