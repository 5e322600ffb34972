// Reading numbers the way the C library's atoi does, without its undefined overflow.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrel::platform {

// Leading blanks skipped, an optional sign, then decimal digits up to the first other
// character; nothing to read gives 0. The value is held in 64 bits and saturates at the
// int64 limits, so a caller can see that it is too large for what it wants.
std::int64_t ParseLeadingInteger(std::string_view text);

}  // namespace tavrel::platform
