/*
 * Reads a leading decimal integer as atoi does, saturating instead of overflowing.
 */
#include "platform/numbers.h"

#include <limits>

namespace tavrel::platform {

std::int64_t ParseLeadingInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const int digit = text[pos] - '0';
        // Same as value * 10 + digit > kMax without overflowing: with value 922337203685477580,
        // digit 8 saturates and digit 7 fits.
        if (value > (kMax - digit) / 10) {
            value = kMax;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
            break;
        }
        value = value * 10 + digit;
    }
    // Negating is always defined, since value never exceeds kMax.
    return negative ? -value : value;
}

}  // namespace tavrel::platform
