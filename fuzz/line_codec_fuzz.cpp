// Every bulk line path against the reference: encoding whole blocks must give the body lines
// that EncodeBodyLine gives, and decoding must stop at the same line, consume the same
// characters and give the same bytes as the format's own line functions, on any text.
// Buffers are exactly as large as the contract says, so a path that reads or writes past
// them is caught by the address sanitizer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "fuzz_support.h"
#include "fuzz_target.h"

namespace {

using namespace tavrel;
using namespace tavrel::fuzz;

// Turns arbitrary bytes into text that is mostly standard body lines, with the odd fault, so
// that the decoders run long before they meet a line they must stop at.
std::string MostlyStandardLines(const std::uint8_t* data, std::size_t size, Rng& rng) {
    std::string text;
    std::size_t i = 0;
    while (i < size) {
        text += 'M';
        for (int k = 0; k < 60 && i < size; ++k, ++i)
            text += static_cast<char>(0x20 + data[i] % 65);
        text += rng.Below(4) == 0 ? "\r\n" : "\n";
        if (rng.Below(32) == 0 && !text.empty()) {
            // One damaged character anywhere in the text so far.
            text[rng.Below(text.size())] = static_cast<char>(rng.Next());
        }
    }
    return text;
}

// The reference: standard lines by the format's own body-line test and decoder.
std::size_t DecodeReferenceLines(std::string_view text, std::size_t max_lines, std::string& bytes,
                                 std::size_t& consumed) {
    std::size_t lines = 0;
    consumed = 0;
    while (lines < max_lines) {
        const std::string_view rest = text.substr(consumed);
        std::size_t len = 0;
        if (rest.size() >= 62 && rest[61] == '\n') len = 62;
        if (rest.size() >= 63 && rest[61] == '\r' && rest[62] == '\n') len = 63;
        if (len == 0 || rest[0] != 'M') break;
        const std::string_view line = rest.substr(0, 61);
        if (std::any_of(line.begin() + 1, line.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x60;
            })) {
            break;
        }
        unsigned char out[64];
        FUZZ_CHECK(DecodeBodyLine(line, out) == 45);
        bytes.append(reinterpret_cast<const char*>(out), 45);
        consumed += len;
        ++lines;
    }
    return lines;
}

void CheckEncode(const std::uint8_t* data, std::size_t size) {
    const std::size_t blocks = size / kBlockBytes;
    std::string expected(blocks * kBodyLineBytes, '\0');
    for (std::size_t b = 0; b < blocks; ++b) {
        FUZZ_CHECK(EncodeBodyLine(data + b * kBlockBytes, kBlockBytes,
                                  &expected[b * kBodyLineBytes]) == kBodyLineBytes);
    }
    for (const LineCodec* codec : AllLineCodecs()) {
        if (!codec->supported()) continue;
        const auto out = std::make_unique<char[]>(blocks * kBodyLineBytes);
        codec->encode_blocks(data, blocks, out.get());
        FUZZ_CHECK(std::string_view(out.get(), blocks * kBodyLineBytes) == expected);
    }
}

void CheckDecode(std::string_view text, std::size_t max_lines) {
    std::string expected;
    std::size_t expected_consumed = 0;
    const std::size_t expected_lines =
        DecodeReferenceLines(text, max_lines, expected, expected_consumed);
    // The largest output the contract allows for this text.
    const std::size_t room = std::min(max_lines, text.size() / 62) * kBlockBytes;
    for (const LineCodec* codec : AllLineCodecs()) {
        if (!codec->supported()) continue;
        const auto src = std::make_unique<char[]>(text.size());
        std::memcpy(src.get(), text.data(), text.size());
        const auto dst = std::make_unique<unsigned char[]>(room);
        std::size_t consumed = 12345;
        const std::size_t lines =
            codec->decode_lines(src.get(), text.size(), max_lines, dst.get(), &consumed);
        FUZZ_CHECK(lines == expected_lines);
        FUZZ_CHECK(consumed == expected_consumed);
        FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(dst.get()),
                                    lines * kBlockBytes) == expected);
    }
}

}  // namespace

TAVREL_FUZZ_TARGET(line_codec)(const std::uint8_t* data, std::size_t size) {
    Rng rng(HashBytes(data, size));
    CheckEncode(data, size);
    const std::size_t max_lines = rng.Below(3) == 0 ? rng.Below(40) : size;
    CheckDecode(std::string_view(reinterpret_cast<const char*>(data), size), max_lines);
    CheckDecode(MostlyStandardLines(data, size, rng), max_lines);
    return 0;
}
