/*
 * Works out how an encode cuts a file into yEnc parts and builds the =ybegin, =ypart and =yend
 * lines written around each part's bytes, each ending in CR LF.
 */
#include "runs/yenc_text.h"

#include <algorithm>
#include <cstdio>

#include "codec/yenc_codec.h"

namespace tavrel {

namespace {

std::string YencCrcHex(std::uint32_t crc) {
    char text[9];
    // Eight lowercase hex digits, zero-padded; the ninth char holds snprintf's terminating null.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return text;
}

}  // namespace

YencParts PlanYencParts(std::uint64_t size, int part_size_kb) {
    // One output: part_bytes is the whole size and count 0.
    if (part_size_kb <= 0) return {size, 0};
    const std::uint64_t lines =
        static_cast<std::uint64_t>(part_size_kb) * 1024 / (kYencLineChars + 2);
    // At least one line, so that a part always carries bytes (1 KB holds seven lines).
    const std::uint64_t part_bytes = std::max<std::uint64_t>(lines, 1) * kYencLineChars;
    // Ceiling division. With 896-byte parts, 1792 bytes give (1791)/896+1 = 2 parts and 1793 give
    // 3.
    const std::uint64_t count = size == 0 ? 1 : (size - 1) / part_bytes + 1;
    return {part_bytes, static_cast<std::int64_t>(count)};
}

std::string YencBeginLine(std::int64_t part, std::int64_t total, std::uint64_t size,
                          const std::string& name) {
    std::string line = "=ybegin ";
    if (part > 0) line += "part=" + std::to_string(part) + " total=" + std::to_string(total) + " ";
    line += "line=" + std::to_string(kYencLineChars) + " size=" + std::to_string(size) +
            " name=" + name + "\r\n";
    return line;
}

std::string YencPartLine(std::uint64_t begin, std::uint64_t end) {
    return "=ypart begin=" + std::to_string(begin) + " end=" + std::to_string(end) + "\r\n";
}

std::string YencEndLine(std::uint64_t size, std::int64_t part, std::uint32_t part_crc,
                        std::optional<std::uint32_t> file_crc) {
    std::string line = "=yend size=" + std::to_string(size);
    // Only parts of a set state their number and their own CRC.
    if (part > 0) line += " part=" + std::to_string(part) + " pcrc32=" + YencCrcHex(part_crc);
    if (file_crc) line += " crc32=" + YencCrcHex(*file_crc);
    return line + "\r\n";
}

}  // namespace tavrel
