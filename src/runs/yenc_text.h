// The keyword lines of the yEnc texts an encode writes, and how a file is cut into parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

// How an encode cuts a file of `size` bytes into yEnc parts: each part carries `part_bytes`
// of the file (the last one the rest) and `count` parts make the set. A part carries the bytes
// of as many full lines of 128 characters as `part_size_kb` kilobytes hold (130 bytes with
// their CR LF), so a part of bytes that need no escape is about the size asked; escapes make it
// longer by one character each. A file of no bytes is one part. `part_size_kb` is 0 for one
// output (count 0), else it has passed CheckPartSize.
struct YencParts {
    std::uint64_t part_bytes = 0;
    std::int64_t count = 0;
};
YencParts PlanYencParts(std::uint64_t size, int part_size_kb);

// The first line of a yEnc text (with its CR LF) for a file of `size` bytes named `name`:
// "=ybegin line=128 size=S name=NAME", with "part=P total=T " after the keyword in a part of a
// set (`part` > 0).
std::string YencBeginLine(std::int64_t part, std::int64_t total, std::uint64_t size,
                          const std::string& name);

// The line of a part that says which bytes of the file it carries: "=ypart begin=B end=E"
// (from 1, both included), with its CR LF.
std::string YencPartLine(std::uint64_t begin, std::uint64_t end);

// The last line, with its CR LF: "=yend size=N" with the bytes of the text, then in a part of a
// set (`part` > 0) "part=P pcrc32=HHHHHHHH", then "crc32=HHHHHHHH" when the whole file's CRC-32
// is given.
std::string YencEndLine(std::uint64_t size, std::int64_t part, std::uint32_t part_crc,
                        std::optional<std::uint32_t> file_crc);

}  // namespace tavrel
