// Internal to the codec's fast paths: byte steps written once for vectors of either width,
// 16 bytes (SSSE3) and 32 bytes (AVX2), so that a codec maps its values to characters and
// back in one place for both. The lanes are taken as bytes through the compiler's vector
// extension, whose operators (+, -, &, |, <, ==) work on every lane and spread a
// number to all of them; the steps it has no operator for pick the instruction of the
// vector's width. The lanes are unsigned, as the instructions' own add and subtract take them;
// a comparison of order takes them signed (SignedLanes), as the instructions compare. Included
// through kernels_ssse3.h and kernels_avx2.h; everything here has internal linkage and is built in
// each file for that file's instruction set.
#pragma once

#include <immintrin.h>

#include <cstddef>

namespace tavrel {
namespace {

template <std::size_t kBytes>
struct ByteLanesOf;
template <>
struct ByteLanesOf<16> {
    typedef unsigned char type __attribute__((vector_size(16)));
    typedef signed char signed_type __attribute__((vector_size(16)));
};
template <>
struct ByteLanesOf<32> {
    typedef unsigned char type __attribute__((vector_size(32)));
    typedef signed char signed_type __attribute__((vector_size(32)));
};

// The bytes of a vector V (__m128i or __m256i) as lanes.
template <typename V>
using ByteLanes = typename ByteLanesOf<sizeof(V)>::type;

template <typename V>
[[gnu::always_inline]] inline ByteLanes<V> Lanes(V v) {
    return (ByteLanes<V>)v;
}

template <typename V>
[[gnu::always_inline]] inline typename ByteLanesOf<sizeof(V)>::signed_type SignedLanes(V v) {
    return (typename ByteLanesOf<sizeof(V)>::signed_type)v;
}

// `c` in every byte.
template <typename V>
[[gnu::always_inline]] inline V Splat(unsigned char c) {
    return (V)(ByteLanes<V>{} + c);
}

// a - b in each byte, unsigned, held at 0.
template <typename V>
[[gnu::always_inline]] inline V SubtractHeldAtZero(V a, V b) {
    if constexpr (sizeof(V) == 32) {
        return _mm256_subs_epu8(a, b);
    } else {
        return _mm_subs_epu8(a, b);
    }
}

// The entry of the 16-byte table `t` that each byte's low four bits name (0 for a byte whose
// top bit is set), in every 16-byte half of the vector.
template <typename V>
[[gnu::always_inline]] inline V Lookup(const char (&t)[16], V index) {
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    if constexpr (sizeof(V) == 32) {
        return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(table), index);
    } else {
        return _mm_shuffle_epi8(table, index);
    }
}

// The high four bits of each byte, as its value 0..15.
template <typename V>
[[gnu::always_inline]] inline V HighNibbles(V v) {
    if constexpr (sizeof(V) == 32) {
        return (V)(Lanes(_mm256_srli_epi32(v, 4)) & 0x0F);
    } else {
        return (V)(Lanes(_mm_srli_epi32(v, 4)) & 0x0F);
    }
}

// A vector of characters taken to six-bit values.
template <typename V>
struct Sextets {
    V values;  // the six-bit values where the characters are valid
    V bad;     // nonzero bytes where they are not
};

}  // namespace
}  // namespace tavrel
