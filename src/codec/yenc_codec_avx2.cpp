// The AVX2 yEnc path: 32 bytes a vector; the escapes are placed and dropped by 8-byte quarters
// with the 16-byte steps. This file alone is compiled with -mavx2; what it includes has
// internal linkage or is declared only, so no AVX2 code can leak into the rest of the program.
#include "codec/kernels_avx2.h"
#include "codec/yenc_codec_simd.h"

namespace tavrel {

namespace {

// A bit of a mask to each byte: 0xFF where its bit is set.
[[gnu::always_inline]] inline __m256i MaskBytes32(std::uint32_t mask) {
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(mask)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                             2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

[[gnu::always_inline]] inline std::uint32_t MoveMask32(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

struct YencKernel32 {
    static constexpr std::size_t kWidth = 32;
    static constexpr std::uint32_t kAll = 0xFFFFFFFF;

    static std::uint32_t Encode(const unsigned char* src, char* out) {
        const __m256i chars = _mm256_add_epi8(Load32(reinterpret_cast<const char*>(src)),
                                              _mm256_set1_epi8(kYencOffset));
        const __m256i critical =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(chars, _mm256_setzero_si256()),
                                            _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\n'))),
                            _mm256_or_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\r')),
                                            _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('='))));
        const std::uint32_t mask = MoveMask32(critical);
        // Placed by the shuffles whether or not a byte is escaped: about two vectors in five
        // hold an escape, too many for a branch to be foreseen (the 16-byte path, with one in
        // five, keeps its branch).
        const __m256i values =
            _mm256_add_epi8(chars, _mm256_and_si256(critical, _mm256_set1_epi8(kYencEscapeOffset)));
        const __m128i low = _mm256_castsi256_si128(values);
        const __m128i high = _mm256_extracti128_si256(values, 1);
        char* at = out;
        at += StoreExpanded8(low, mask, 0, at);
        at += StoreExpanded8(low, mask >> 8, 8, at);
        at += StoreExpanded8(high, mask >> 16, 0, at);
        StoreExpanded8(high, mask >> 24, 8, at);
        return mask;
    }

    static std::uint32_t Ends(const char* s) {
        const __m256i v = Load32(s);
        return MoveMask32(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')),
                                          _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))));
    }

    static std::uint32_t Equals(const char* s) {
        return MoveMask32(_mm256_cmpeq_epi8(Load32(s), _mm256_set1_epi8('=')));
    }

    static unsigned char* DecodeEscaped(const char* s, std::uint32_t removed, std::uint32_t escaped,
                                        unsigned char* out) {
        const __m256i values = _mm256_sub_epi8(
            _mm256_sub_epi8(Load32(s), _mm256_set1_epi8(kYencOffset)),
            _mm256_and_si256(MaskBytes32(escaped), _mm256_set1_epi8(kYencEscapeOffset)));
        const __m128i low = _mm256_castsi256_si128(values);
        const __m128i high = _mm256_extracti128_si256(values, 1);
        out += StoreKept8(low, removed, 0, out);
        out += StoreKept8(low, removed >> 8, 8, out);
        out += StoreKept8(high, removed >> 16, 0, out);
        out += StoreKept8(high, removed >> 24, 8, out);
        return out;
    }
};

}  // namespace

const YencCodec kAvx2YencCodec = {"avx2", YencEncodeWith<YencKernel32>,
                                  YencDecodeLinesWith<YencKernel32>, SupportedAvx2};

}  // namespace tavrel
