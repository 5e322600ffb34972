// Internal to the classic codec's fast paths: how six-bit values become the format's
// characters and back, once for vectors of either width. Included only by line_codec_ssse3.cpp
// and line_codec_avx2.cpp, after their kernel header; everything here has internal linkage.
#pragma once

#include "codec/kernels_lanes.h"

namespace tavrel {
namespace {

// Six-bit values to characters: s becomes ((s + 63) mod 64) + 33, which is s + 32 for s >= 1
// and the grave accent for 0.
template <typename V>
[[gnu::always_inline]] inline V UuChars(V six) {
    return (V)(((Lanes(six) + 63) & 63) + 33);
}

// Characters less 32 are 0..64 on a standard line; anything above 64 (including the wrapped
// codes below the space) is a character outside 0x20..0x60. The grave accent's 64 becomes 0.
template <typename V>
[[gnu::always_inline]] inline Sextets<V> UuSextets(V chars) {
    const V offset = (V)(Lanes(chars) - 0x20);
    return {(V)(Lanes(offset) & 0x3F), SubtractHeldAtZero(offset, Splat<V>(0x40))};
}

}  // namespace
}  // namespace tavrel
