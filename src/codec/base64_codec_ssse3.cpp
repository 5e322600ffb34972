// The SSSE3 base64 path: one 16-byte vector carries 12 bytes <-> 16 characters, four vectors a
// full line. This file alone is compiled with -mssse3; it includes nothing that other files
// also instantiate, so no SSSE3 code can leak into the rest of the program.
#include <tmmintrin.h>

#include "codec/base64_codec_paths.h"

namespace tavrel {

namespace {

// Encoding. The bytes a, b, c of each group are spread to a 32-bit lane as b a c b: the low
// 16 bits hold a:b and the high 16 bits b:c, big-endian. `at` is where the four groups start
// in the vector.
[[gnu::always_inline]] inline __m128i SpreadGroups(__m128i bytes, int at) {
    const char o = static_cast<char>(at);
    const auto p = [o](int i) { return static_cast<char>(o + i); };
    const __m128i order = _mm_setr_epi8(p(1), p(0), p(2), p(1), p(4), p(3), p(5), p(4), p(7), p(6),
                                        p(8), p(7), p(10), p(9), p(11), p(10));
    return _mm_shuffle_epi8(bytes, order);
}

// Spread groups to their four six-bit values, one a byte, in order: values 0 and 2 sit at bits
// 10..15 and 6..11 of their halves and move down by a high multiply, values 1 and 3 at bits
// 4..9 and 0..5 and move up by a low one.
[[gnu::always_inline]] inline __m128i SpreadToSextets(__m128i spread) {
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(spread, _mm_set1_epi32(0x0FC0FC00)),
                                         _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(spread, _mm_set1_epi32(0x003F03F0)),
                                        _mm_set1_epi32(0x01000010));
    return _mm_or_si128(high, low);
}

// Six-bit values to the alphabet: each value v gets the offset of its range, picked by an index
// that is 13 for 0..25 ('A'), 0 for 26..51 ('a' - 26), 1..10 for 52..61 ('0' - 52), 11 for 62
// ('+') and 12 for 63 ('/').
[[gnu::always_inline]] inline __m128i SextetsToChars(__m128i six) {
    const __m128i offsets =
        _mm_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), six), _mm_set1_epi8(13));
    const __m128i index = _mm_or_si128(_mm_subs_epu8(six, _mm_set1_epi8(51)), upper);
    return _mm_add_epi8(six, _mm_shuffle_epi8(offsets, index));
}

[[gnu::always_inline]] inline void EncodeVector(const unsigned char* src, int at, char* dst) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     SextetsToChars(SpreadToSextets(SpreadGroups(bytes, at))));
}

void EncodeBlocksSsse3(const unsigned char* src, std::size_t blocks, char* dst) {
    // Each round reads src[0, 45) and writes dst[0, 61): the loads start at 0, 12, 24 and 29
    // (the last one's groups at its bytes 4..15), so none reads past the block; they give
    // characters 0..15, 16..31, 32..47 and 44..59, and 44..47 are stored twice with equal
    // values.
    for (std::size_t b = 0; b < blocks; ++b, src += kBase64BlockBytes, dst += kBase64LineBytes) {
        EncodeVector(src, 0, dst);
        EncodeVector(src + 12, 0, dst + 16);
        EncodeVector(src + 24, 0, dst + 32);
        EncodeVector(src + 29, 4, dst + 44);
        dst[60] = '\n';
    }
}

// Decoding. Each character is checked by its two halves: a table indexed by the low four bits
// and one indexed by the high four bits each give a set of classes, and the character is in
// the alphabet when the two sets do not meet. The classes: high half 0, 1 or 8..15 (nothing
// valid); 2 (only '+' and '/'); 3 (only '0'..'9'); 4 and 6 (all but 0); 5 and 7 (0..10).
struct Sextets {
    __m128i values;  // the six-bit values where the characters are valid
    __m128i bad;     // nonzero bytes where they are not
};

[[gnu::always_inline]] inline Sextets CharsToSextets(__m128i chars) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_and_si128(chars, nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
    const __m128i by_low = _mm_setr_epi8(0x0B, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
                                         0x07, 0x15, 0x17, 0x17, 0x17, 0x15);
    const __m128i by_high = _mm_setr_epi8(0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x08, 0x10, 0x01,
                                          0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01);
    const __m128i bad =
        _mm_and_si128(_mm_shuffle_epi8(by_low, low), _mm_shuffle_epi8(by_high, high));
    // The value is the code plus an offset by high half: '+' 19, digits 4, capitals -65, small
    // letters -71; '/' shares the high half of '+' and takes 3 less.
    const __m128i by_range = _mm_setr_epi8(0, 0, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i slash =
        _mm_and_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('/')), _mm_set1_epi8(-3));
    const __m128i offset = _mm_add_epi8(_mm_shuffle_epi8(by_range, high), slash);
    return {_mm_add_epi8(chars, offset), bad};
}

// Four six-bit values to the 24-bit group in each 32-bit lane, then its three bytes in order
// to the lane's place in the result (`order`: unused places zero).
[[gnu::always_inline]] inline __m128i SextetsToBytes(__m128i six, __m128i order) {
    const __m128i pairs = _mm_maddubs_epi16(six, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(groups, order);
}

[[gnu::always_inline]] inline __m128i Load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

[[gnu::always_inline]] inline bool AllZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

// Bytes 2, 1, 0 of each lane to places 0..11; places 12..15 zero.
[[gnu::always_inline]] inline __m128i PackedOrder() {
    return _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
}

// A full line's 60 characters at line[0, 60) to 45 bytes at out[0, 45), nothing else read or
// written; false, with nothing written, when a character is not in the alphabet.
[[gnu::always_inline]] inline bool DecodeFullLine(const char* line, unsigned char* out) {
    // Characters 0..15, 16..31, 32..47 and 44..59.
    const Sextets s0 = CharsToSextets(Load(line));
    const Sextets s1 = CharsToSextets(Load(line + 16));
    const Sextets s2 = CharsToSextets(Load(line + 32));
    const Sextets s3 = CharsToSextets(Load(line + 44));
    if (!AllZero(_mm_or_si128(_mm_or_si128(s0.bad, s1.bad), _mm_or_si128(s2.bad, s3.bad)))) {
        return false;
    }
    const __m128i packed = PackedOrder();
    // Bytes 33..44 of the line go to places 4..15 of the last store, which starts at byte 29.
    const __m128i packed_high =
        _mm_setr_epi8(-1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12);
    const __m128i b2 = SextetsToBytes(s2.values, packed);  // bytes 24..35 at places 0..11
    // Bytes 29..44: 29..35 from b2 (its places 5..11 shifted down; places 7..10 of the shifted
    // vector are b2's zeros, 4..6 equal to what the last set holds there) and 33..44 from the
    // last set.
    const __m128i tail =
        _mm_or_si128(SextetsToBytes(s3.values, packed_high), _mm_srli_si128(b2, 5));
    // Each store but the last leaves zeros in its places 12..15, which the next one covers.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SextetsToBytes(s0.values, packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), SextetsToBytes(s1.values, packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), b2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 29), tail);
    return true;
}

// A line of any other length: text[0, n), n a positive multiple of 4, to 3n/4 bytes at out.
// Every character is checked before anything is written.
bool DecodeOtherLine(const char* text, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
    __m128i bad = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) bad = _mm_or_si128(bad, CharsToSextets(Load(text + i)).bad);
    if (!AllZero(bad) || !IsAllBase64(text + i, n - i)) return false;
    // Each round stores 16 bytes of which 12 are its own; the 4 after them belong to the
    // characters that follow (at least 8 remain after the round, giving 6 bytes), which the
    // next round or the tail writes. So nothing past out[3n/4) is written.
    i = 0;
    const __m128i packed = PackedOrder();
    for (; i + 24 <= n; i += 16, out += 12) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         SextetsToBytes(CharsToSextets(Load(text + i)).values, packed));
    }
    DecodeBase64Groups(text + i, (n - i) / 4, out);
    return true;
}

Base64LinesDone DecodeLinesSsse3(const char* src, std::size_t len, std::size_t max_lines,
                                 unsigned char* dst) {
    Base64LinesDone done;
    while (done.lines < max_lines) {
        const char* line = src + done.consumed;
        const std::size_t avail = len - done.consumed;
        // A full line: 60 characters and its end, found where they must be without a search.
        // The frame check reads line[60] only when avail >= 61 and line[61] only when
        // avail >= 62, so nothing past src[len) is read.
        std::size_t line_len = 0;
        if (avail >= 61 && line[60] == '\n') {
            line_len = 61;
        } else if (avail >= 62 && line[60] == '\r' && line[61] == '\n') {
            line_len = 62;
        }
        // A full line that fails its check may still hold a shorter line ended inside it
        // ("QUJD\n..."), which the search below finds.
        if (line_len != 0 && DecodeFullLine(line, dst + done.written)) {
            done.written += kBase64BlockBytes;
        } else {
            std::size_t text_len = 0;
            line_len = FindBase64Line(line, avail, &text_len);
            if (line_len == 0 || text_len == 0 || text_len % 4 != 0) break;
            if (!DecodeOtherLine(line, text_len, dst + done.written)) break;
            done.written += text_len / 4 * 3;
        }
        done.consumed += line_len;
        ++done.lines;
    }
    return done;
}

bool SupportedSsse3() {
    return __builtin_cpu_supports("ssse3");
}

}  // namespace

const Base64Codec kSsse3Base64Codec = {"ssse3", EncodeBlocksSsse3, DecodeLinesSsse3,
                                       SupportedSsse3};

}  // namespace tavrel
