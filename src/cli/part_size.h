// --part-size as typed: decimal digits (an optional minus sign before them, so that a negative
// size is refused as negative), a leading zero meaning nothing; never octal or hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel::cli {

// The size in kilobytes, or the reason it can't be used (its text names no option).
struct PartSize {
    std::int64_t kilobytes = 0;
    std::optional<std::string> refused;
};

PartSize ParsePartSize(const std::string& typed);

}  // namespace tavrel::cli
