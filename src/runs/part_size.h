// The size of the parts an encode cuts, in kilobytes: what a user may type for it, and what a
// run can take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

// The largest part size in kilobytes whose byte count fits a signed 32-bit number.
inline constexpr std::int64_t kMaxPartSizeKB = 2097151;

// Why a part size can't be used, or nothing when it can (0 means one output file).
std::optional<std::string> CheckPartSize(std::int64_t part_size_kb);

// A part size as typed: decimal digits (an optional minus sign before them, so that a negative
// size is refused as negative), a leading zero meaning nothing; never octal or hexadecimal.
// Past the largest size the value saturates at kMaxPartSizeKB + 1, so it is refused as too
// large and never wraps. `refused` says why the text can't be used (it names no option).
struct PartSize {
    std::int64_t kilobytes = 0;
    std::optional<std::string> refused;
};
PartSize ParsePartSize(const std::string& typed);

}  // namespace tavrel
