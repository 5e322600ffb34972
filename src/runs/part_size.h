// The size of the parts an encode cuts, in kilobytes: what a user may type for it, and what a
// run can take.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// The largest part size in kilobytes whose byte count fits a signed 32-bit number.
inline constexpr std::int64_t kMaxPartSizeKB = 2097151;

// A part size (0 means one output file) and whether a run can take it.
struct PartSize {
    std::int64_t kilobytes = 0;
    std::string refusal;  // why it can't be used; empty when it can

    bool Accepted() const { return refusal.empty(); }
};

// `part_size_kb` judged: refused when negative or larger than kMaxPartSizeKB.
PartSize CheckPartSize(std::int64_t part_size_kb);

// A part size as typed: decimal digits (an optional minus sign before them, so that a negative
// size is refused as negative), a leading zero meaning nothing; never octal or hexadecimal.
// Past the largest size the value saturates at kMaxPartSizeKB + 1, so it is refused as too
// large and never wraps. The refusal says why the text can't be used (it names no option).
PartSize ParsePartSize(const std::string& typed);

}  // namespace tavrel
