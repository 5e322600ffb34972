// The yEnc path for processors with AVX-512 VBMI2: an encode's escapes are placed by one expand
// (32 bytes a vector, as the AVX2 path), and a decode's escapes and line ends are taken out by
// one compress (64 characters a vector, in one pass over the text), in place of the 8-byte
// shuffles of the older sets. This file alone is compiled
// with those sets; what it includes has internal linkage or is declared only, so none of their
// code can leak into the rest of the program.
#include "codec/kernels_avx2.h"
#include "codec/yenc_codec_simd.h"

namespace tavrel {

namespace {

bool SupportedAvx512Vbmi2() {
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2");
}

struct YencKernelVbmi2 {
    static constexpr std::size_t kWidth = 32;
    static constexpr std::uint32_t kAll = 0xFFFFFFFF;

    static std::uint32_t Encode(const unsigned char* src, char* out) {
        const __m256i chars = _mm256_add_epi8(Load32(reinterpret_cast<const char*>(src)),
                                              _mm256_set1_epi8(kYencOffset));
        const __mmask32 critical = _mm256_cmpeq_epi8_mask(chars, _mm256_setzero_si256()) |
                                   _mm256_cmpeq_epi8_mask(chars, _mm256_set1_epi8('\n')) |
                                   _mm256_cmpeq_epi8_mask(chars, _mm256_set1_epi8('\r')) |
                                   _mm256_cmpeq_epi8_mask(chars, _mm256_set1_epi8('='));
        const __m256i values =
            _mm256_mask_add_epi8(chars, critical, chars, _mm256_set1_epi8(kYencEscapeOffset));
        // Each byte takes two places, an '=' and its character; the '=' of a byte that needs
        // none is taken out.
        const __m512i doubled = _mm512_permutexvar_epi8(
            _mm512_set_epi8(31, 31, 30, 30, 29, 29, 28, 28, 27, 27, 26, 26, 25, 25, 24, 24, 23, 23,
                            22, 22, 21, 21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14,
                            13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3,
                            3, 2, 2, 1, 1, 0, 0),
            _mm512_broadcast_i64x4(values));
        const __m512i with_equals =
            _mm512_mask_blend_epi8(__mmask64{0x5555555555555555}, doubled, _mm512_set1_epi8('='));
        const __mmask64 keep =
            __mmask64{0xAAAAAAAAAAAAAAAA} | _pdep_u64(critical, 0x5555555555555555ULL);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, with_equals));
        return critical;
    }

    static std::uint32_t Ends(const char* s) {
        const __m256i v = Load32(s);
        return _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\n')) |
               _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\r'));
    }

    static std::uint32_t Equals(const char* s) {
        return _mm256_cmpeq_epi8_mask(Load32(s), _mm256_set1_epi8('='));
    }

    static unsigned char* DecodeEscaped(const char* s, std::uint32_t removed, std::uint32_t escaped,
                                        unsigned char* out) {
        const __m256i values = _mm256_sub_epi8(Load32(s), _mm256_set1_epi8(kYencOffset));
        const __m256i bytes =
            _mm256_mask_sub_epi8(values, escaped, values, _mm256_set1_epi8(kYencEscapeOffset));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_maskz_compress_epi8(~removed, bytes));
        return out + (32 - Bits32(removed));
    }
};

// The decode's pass over whole lines, 64 characters a vector; the lines at the edges of the
// text go through the 32-byte kernel.
struct YencStreamVbmi2 {
    static constexpr std::size_t kWidth = 64;
    using Mask = std::uint64_t;
    static constexpr Mask kAll = ~Mask{0};
    using LineKernel = YencKernelVbmi2;

    struct Marks64 {
        Mask equals, returns, feeds;
    };

    static Marks64 Marks(const char* s) {
        const __m512i v = _mm512_loadu_si512(s);
        return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('=')),
                _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r')),
                _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'))};
    }

    static unsigned char* DecodeEscaped(const char* s, Mask removed, Mask escaped,
                                        unsigned char* out) {
        const __m512i values =
            _mm512_sub_epi8(_mm512_loadu_si512(s), _mm512_set1_epi8(kYencOffset));
        const __m512i bytes =
            _mm512_mask_sub_epi8(values, escaped, values, _mm512_set1_epi8(kYencEscapeOffset));
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(~removed, bytes));
        return out + (64 - static_cast<std::size_t>(__builtin_popcountll(removed)));
    }
};

}  // namespace

const YencCodec kAvx512YencCodec = {"avx512", YencEncodeWith<YencKernelVbmi2>,
                                    YencDecodeStreamWith<YencStreamVbmi2>, SupportedAvx512Vbmi2};

}  // namespace tavrel
