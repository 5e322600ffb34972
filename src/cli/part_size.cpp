#include "cli/part_size.h"

#include "runs/encode_run.h"

namespace tavrel::cli {

PartSize ParsePartSize(const std::string& typed) {
    const bool negative = !typed.empty() && typed.front() == '-';
    const std::string digits = negative ? typed.substr(1) : typed;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return {0, "not a number of kilobytes (decimal digits only)"};
    }
    // Past the largest size the value only has to stay past it: it saturates, never wraps.
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > kMaxPartSizeKB) {
            value = kMaxPartSizeKB + 1;
        }
    }
    if (negative && value != 0) value = -value;
    return {value, CheckPartSize(value)};
}

}  // namespace tavrel::cli
