// The SSSE3 yEnc path: 16 bytes a vector. This file alone is compiled with -mssse3; what it
// includes has internal linkage or is declared only, so no SSSE3 code can leak into the rest
// of the program.
#include "codec/yenc_codec_simd.h"

namespace tavrel {

namespace {

// A bit of a mask to each byte: 0xFF where its bit is set.
[[gnu::always_inline]] inline __m128i MaskBytes16(std::uint32_t mask) {
    const __m128i spread =
        _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(mask)),
                         _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

struct YencKernel16 {
    static constexpr std::size_t kWidth = 16;
    static constexpr std::uint32_t kAll = 0xFFFF;

    static std::uint32_t Encode(const unsigned char* src, char* out) {
        const __m128i chars = _mm_add_epi8(Load16(src), _mm_set1_epi8(kYencOffset));
        const __m128i critical =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chars, _mm_setzero_si128()),
                                      _mm_cmpeq_epi8(chars, _mm_set1_epi8('\n'))),
                         _mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('\r')),
                                      _mm_cmpeq_epi8(chars, _mm_set1_epi8('='))));
        const std::uint32_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(critical));
        if (mask == 0) {
            Store16(out, chars);
            return 0;
        }
        const __m128i values =
            _mm_add_epi8(chars, _mm_and_si128(critical, _mm_set1_epi8(kYencEscapeOffset)));
        const std::size_t low = StoreExpanded8(values, mask, 0, out);
        StoreExpanded8(values, mask >> 8, 8, out + low);
        return mask;
    }

    static std::uint32_t Ends(const char* s) {
        const __m128i v = Load16(s);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    }

    static std::uint32_t Equals(const char* s) {
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(Load16(s), _mm_set1_epi8('='))));
    }

    static unsigned char* DecodeEscaped(const char* s, std::uint32_t removed, std::uint32_t escaped,
                                        unsigned char* out) {
        const __m128i values =
            _mm_sub_epi8(_mm_sub_epi8(Load16(s), _mm_set1_epi8(kYencOffset)),
                         _mm_and_si128(MaskBytes16(escaped), _mm_set1_epi8(kYencEscapeOffset)));
        out += StoreKept8(values, removed, 0, out);
        out += StoreKept8(values, removed >> 8, 8, out);
        return out;
    }
};

}  // namespace

const YencCodec kSsse3YencCodec = {"ssse3", YencEncodeWith<YencKernel16>,
                                   YencDecodeLinesWith<YencKernel16>, SupportedSsse3};

}  // namespace tavrel
