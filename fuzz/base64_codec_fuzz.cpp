// Every base64 path against plain references written here, on the same input:
// - encoding must give the lines a character-by-character encoder gives;
// - the bulk decode must stop at the same line, take the same characters and give the same
//   bytes as a plain line-by-line decoder;
// - a section read as a decode run reads it (the bulk path on reader windows of random sizes
//   while the stream is aligned, the stream decoder for every other line) must end where,
//   and give what, a model of the stream over whole groups says.
// Buffers are exactly as large as the contracts say, so a path that reads or writes past them
// is caught by the address sanitizer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/base64_codec.h"
#include "fuzz_support.h"
#include "fuzz_target.h"

namespace {

using namespace tavrel;
using namespace tavrel::fuzz;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool InAlphabet(char c) {
    return kAlphabet.find(c) != std::string_view::npos;
}

unsigned Value(char c) {
    return static_cast<unsigned>(kAlphabet.find(c));
}

// --- encoding ----------------------------------------------------------------------------

std::string PlainEncode(std::string_view data) {
    std::string text;
    text.reserve(data.size() / 3 * 4 + data.size() / 45 + 8);
    for (std::size_t line = 0; line < data.size(); line += 45) {
        const std::string_view block = data.substr(line, 45);
        for (std::size_t i = 0; i < block.size(); i += 3) {
            unsigned char b[3] = {0, 0, 0};
            const std::size_t have = std::min<std::size_t>(3, block.size() - i);
            std::memcpy(b, block.data() + i, have);
            text += kAlphabet[b[0] >> 2];
            text += kAlphabet[(b[0] & 3) << 4 | b[1] >> 4];
            text += have > 1 ? kAlphabet[(b[1] & 15) << 2 | b[2] >> 6] : '=';
            text += have > 2 ? kAlphabet[b[2] & 63] : '=';
        }
        text += '\n';
    }
    return text;
}

void CheckEncode(const std::uint8_t* data, std::size_t size) {
    const std::string expected =
        PlainEncode(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(Base64BodySize(size) == expected.size());
    const std::size_t blocks = size / kBase64BlockBytes;
    for (const Base64Codec* codec : AllBase64Codecs()) {
        if (!codec->supported()) continue;
        const auto lines = std::make_unique<char[]>(blocks * kBase64LineBytes);
        codec->encode_blocks(data, blocks, lines.get());
        FUZZ_CHECK(std::string_view(lines.get(), blocks * kBase64LineBytes) ==
                   std::string_view(expected).substr(0, blocks * kBase64LineBytes));
        const auto body = std::make_unique<char[]>(expected.size());
        FUZZ_CHECK(EncodeBase64Body(*codec, data, size, body.get()) == expected.size());
        FUZZ_CHECK(std::string_view(body.get(), expected.size()) == expected);
    }
}

// --- bulk decoding -----------------------------------------------------------------------

Base64LinesDone PlainDecodeLines(std::string_view text, std::size_t max_lines, std::string& bytes) {
    Base64LinesDone done;
    while (done.lines < max_lines) {
        const std::size_t feed = text.find('\n', done.consumed);
        if (feed == std::string_view::npos) break;
        std::string_view line = text.substr(done.consumed, feed - done.consumed);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.size() % 4 != 0) break;
        if (!std::all_of(line.begin(), line.end(), InAlphabet)) break;
        for (std::size_t g = 0; g < line.size(); g += 4) {
            const unsigned bits = Value(line[g]) << 18 | Value(line[g + 1]) << 12 |
                                  Value(line[g + 2]) << 6 | Value(line[g + 3]);
            bytes += static_cast<char>(bits >> 16);
            bytes += static_cast<char>(bits >> 8);
            bytes += static_cast<char>(bits);
        }
        done.written += line.size() / 4 * 3;
        done.consumed = feed + 1;
        ++done.lines;
    }
    return done;
}

struct Bulk {
    Base64LinesDone done;
    std::string bytes;
};

// A bulk decode of a copy of the text in a buffer of exactly its size, into an output of
// exactly the room the contract asks for, filled beforehand so that a write past the bytes
// reported shows.
Bulk DecodeBulk(const Base64Codec& codec, std::string_view text, std::size_t max_lines) {
    const auto src = std::make_unique_for_overwrite<char[]>(text.size());
    if (!text.empty()) std::memcpy(src.get(), text.data(), text.size());
    const std::size_t room = 3 * (text.size() / 4);
    std::vector<unsigned char> dst(room, 0xA5);
    Bulk bulk;
    bulk.done = codec.decode_lines(src.get(), text.size(), max_lines, dst.data());
    FUZZ_CHECK(bulk.done.written <= room && bulk.done.consumed <= text.size());
    FUZZ_CHECK(std::all_of(dst.begin() + static_cast<std::ptrdiff_t>(bulk.done.written), dst.end(),
                           [](unsigned char b) { return b == 0xA5; }));
    bulk.bytes.assign(reinterpret_cast<const char*>(dst.data()), bulk.done.written);
    return bulk;
}

void CheckBulk(std::string_view text, std::size_t max_lines) {
    std::string expected;
    const Base64LinesDone want = PlainDecodeLines(text, max_lines, expected);
    for (const Base64Codec* codec : AllBase64Codecs()) {
        if (!codec->supported()) continue;
        const Bulk got = DecodeBulk(*codec, text, max_lines);
        FUZZ_CHECK(got.done.lines == want.lines);
        FUZZ_CHECK(got.done.consumed == want.consumed);
        FUZZ_CHECK(got.done.written == want.written);
        FUZZ_CHECK(got.bytes == expected);
    }
}

// --- sections ------------------------------------------------------------------------------

struct Section {
    std::string bytes;
    bool complete = false;
    bool bad = false;
    std::size_t bad_line = 0;
    std::size_t bad_at = 0;
    std::size_t dropped = 0;
    bool operator==(const Section&) const = default;
};

// A line as the reader hands it over: ended by "\n", "\r\n" or a carriage return alone.
struct ReaderLine {
    std::string_view text;
    std::size_t next;
};

ReaderLine NextLine(std::string_view text, std::size_t pos) {
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    std::size_t next = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++next;
    return {text.substr(pos, end - pos), next};
}

// The model: the section's characters up to its "====" line, taken four at a time. A group
// is two alphabet characters, then an alphabet character or '=', then an alphabet character
// or '=' (which must be '=' when the third is); it gives 3, 2 or 1 bytes. The first character
// that breaks this ends the section there; characters left over at "====" are dropped.
Section ModelSection(std::string_view text) {
    struct Char {
        char c;
        std::uint32_t line, place;
    };
    std::vector<Char> chars;
    chars.reserve(text.size());

    Section section;
    section.bytes.reserve(text.size());
    std::size_t line_number = 0;
    for (std::size_t pos = 0; pos < text.size(); ++line_number) {
        const ReaderLine line = NextLine(text, pos);
        if (line.text == "====") {
            section.complete = true;
            break;
        }
        for (std::size_t i = 0; i < line.text.size(); ++i)
            chars.push_back({line.text[i], static_cast<std::uint32_t>(line_number),
                             static_cast<std::uint32_t>(i)});
        pos = line.next;
    }
    // Whether the k-th character of the group at g may stand there.
    const auto fits = [&chars](std::size_t g, std::size_t k) {
        const char c = chars[g + k].c;
        if (k < 2) return InAlphabet(c);
        if (k == 3 && chars[g + 2].c == '=') return c == '=';
        return InAlphabet(c) || c == '=';
    };
    for (std::size_t g = 0; g < chars.size(); g += 4) {
        const std::size_t have = std::min<std::size_t>(4, chars.size() - g);
        std::size_t bad = 4;
        for (std::size_t k = 0; k < have && bad == 4; ++k) {
            if (!fits(g, k)) bad = k;
        }
        if (bad < 4) {
            section.bad = true;
            section.complete = false;
            section.bad_line = chars[g + bad].line;
            section.bad_at = chars[g + bad].place;
            return section;
        }
        if (have < 4) {
            if (section.complete) section.dropped = have;
            break;
        }
        const std::size_t pads = (chars[g + 2].c == '=') + (chars[g + 3].c == '=');
        unsigned bits = 0;
        for (std::size_t k = 0; k < 4; ++k)
            bits = bits << 6 | (chars[g + k].c == '=' ? 0 : Value(chars[g + k].c));
        for (std::size_t k = 0; k < 3 - pads; ++k)
            section.bytes += static_cast<char>(bits >> (16 - 8 * k));
    }
    return section;
}

// The section as a decode run reads it: the bulk path on a window of the reader's buffer
// while the stream is aligned (codec nullptr: never), the stream decoder line by line else.
// The windows are pieces of one copy of the text, so only the text's own end is exact here;
// CheckBulk holds every path to exact buffers.
Section DecodeSection(const Base64Codec* codec, std::string_view text, Rng& rng) {
    const auto copy = std::make_unique_for_overwrite<char[]>(text.size());
    if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
    text = std::string_view(copy.get(), text.size());
    std::vector<unsigned char> out(3 * (text.size() / 4 + 1));
    Section section;
    Base64Decoder decoder;
    std::size_t pos = 0;
    std::size_t line_number = 0;
    while (pos < text.size()) {
        if (codec != nullptr && decoder.Aligned()) {
            const std::size_t window = std::min<std::size_t>(
                1 + rng.Below(rng.Below(4) == 0 ? 8192 : 256), text.size() - pos);
            const Base64LinesDone done =
                codec->decode_lines(text.data() + pos, window, 1 + rng.Below(200), out.data());
            section.bytes.append(reinterpret_cast<const char*>(out.data()), done.written);
            line_number += done.lines;
            pos += done.consumed;
            if (done.lines > 0) continue;
        }
        const ReaderLine line = NextLine(text, pos);
        if (IsBase64EndLine(line.text)) {
            section.dropped = decoder.Finish();
            section.complete = true;
            return section;
        }
        const Base64Decoder::LineResult r = decoder.DecodeLine(line.text, out.data());
        section.bytes.append(reinterpret_cast<const char*>(out.data()), r.written);
        if (r.bad) {
            section.bad = true;
            section.bad_line = line_number;
            section.bad_at = r.bad_at;
            return section;
        }
        ++line_number;
        pos = line.next;
    }
    return section;
}

void CheckSection(std::string_view text, Rng& rng) {
    const Section want = ModelSection(text);
    FUZZ_CHECK(DecodeSection(nullptr, text, rng) == want);
    for (const Base64Codec* codec : AllBase64Codecs()) {
        if (codec->supported()) FUZZ_CHECK(DecodeSection(codec, text, rng) == want);
    }
}

// Turns arbitrary bytes into text that is mostly base64 lines (full lines mostly, some of
// other lengths, padded groups, CR LF ends), with the odd fault and usually an end line, so
// that the decoders run long before they meet what they must stop at.
std::string MostlyBase64(const std::uint8_t* data, std::size_t size, Rng& rng) {
    std::string text;
    std::size_t i = 0;
    while (i < size) {
        std::size_t len = 60;
        switch (rng.Below(8)) {
            case 0:
                len = 4 * rng.Below(30);
                break;
            case 1:
                len = rng.Below(100);
                break;
            case 2:
                len = 76;
                break;
            default:
                break;
        }
        for (std::size_t k = 0; k < len && i < size; ++k, ++i) text += kAlphabet[data[i] % 64];
        if (rng.Below(16) == 0) text += rng.Below(2) ? "QQ==" : "QUI=";
        text += rng.Below(4) == 0 ? "\r\n" : "\n";
        if (rng.Below(64) == 0) text[rng.Below(text.size())] = static_cast<char>(rng.Next());
    }
    if (rng.Below(4) != 0) text += "====\n";
    return text;
}

}  // namespace

TAVREL_FUZZ_TARGET(base64_codec)(const std::uint8_t* data, std::size_t size) {
    Rng rng(HashBytes(data, size));
    CheckEncode(data, size);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string text = MostlyBase64(data, size, rng);
    const std::size_t max_lines = rng.Below(3) == 0 ? rng.Below(40) : size;
    CheckBulk(raw, max_lines);
    CheckBulk(text, max_lines);
    CheckSection(raw, rng);
    CheckSection(text, rng);
    return 0;
}
