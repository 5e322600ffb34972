/*
 * Judges part sizes in kilobytes: ParsePartSize turns typed decimal text into a number and hands
 * it to CheckPartSize, which gives the refusal, if there is one.
 */
#include "runs/part_size.h"

#include "runs/texts.h"

namespace tavrel {

PartSize CheckPartSize(std::int64_t part_size_kb) {
    if (part_size_kb < 0) return {part_size_kb, texts::kPartSizeNegative};
    if (part_size_kb > kMaxPartSizeKB) return {part_size_kb, PartSizeTooLarge(kMaxPartSizeKB)};
    return {part_size_kb, {}};
}

PartSize ParsePartSize(const std::string& typed) {
    // A lone "-" leaves no digits, so it is not a number.
    const bool negative = !typed.empty() && typed.front() == '-';
    const std::string digits = negative ? typed.substr(1) : typed;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return {0, texts::kPartSizeNotANumber};
    }
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Saturating keeps value bounded: "99999999999" reaches 2097152 and stays there through
        // every later digit.
        if (value > kMaxPartSizeKB) value = kMaxPartSizeKB + 1;
    }
    // "-0" stays 0 and is accepted; "-5" becomes -5 and is refused as negative.
    if (negative && value != 0) value = -value;
    return CheckPartSize(value);
}

}  // namespace tavrel
