/*
 * Turns input bytes into progress steps, and positions into percentages.
 */
#include "runs/progress.h"

#include <algorithm>

namespace tavrel {

std::uint64_t BytesPerStep(RunKind kind) {
    return kind == RunKind::kDecode ? 60 : 44;
}

// Leftover bytes are dropped: 59 bytes of a decode give 0 steps.
std::int64_t ProgressSteps(RunKind kind, std::uint64_t input_bytes) {
    return static_cast<std::int64_t>(input_bytes / BytesPerStep(kind));
}

int ProgressPercent(std::int64_t lower, std::int64_t upper, std::int64_t position) {
    if (upper <= lower) return 100;
    // long double keeps the difference of two extreme int64 values from overflowing; lower 1,
    // upper 101 and position 51 give 50 * 100 / 100 = 50.
    const long double span = static_cast<long double>(upper) - static_cast<long double>(lower);
    const long double done = static_cast<long double>(position) - static_cast<long double>(lower);
    if (done <= 0) return 0;
    if (done >= span) return 100;
    // Truncated, so 100 shows only when the position has reached the upper bound.
    return std::clamp(static_cast<int>(done * 100 / span), 0, 99);
}

}  // namespace tavrel
