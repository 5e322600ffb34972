// Internal to the yEnc fast paths: the tables of 8-byte steps and the loops over lines that the
// SSSE3, AVX2 and AVX-512 paths share. A path supplies a kernel of one vector width (16 or 32
// bytes) with these steps:
//
//   kWidth                             bytes in a vector
//   Encode(src, out) -> mask           writes the characters of src[0, kWidth) at out, each
//                                      critical one as '=' and its byte plus 64; the mask has
//                                      a bit for each escaped byte. Writes out[0, 2 * kWidth)
//                                      at most (the characters, then scratch).
//   Ends(s) -> mask                    bits where s[0, kWidth) holds CR or LF
//   Equals(s) -> mask                  bits where it holds '='
//   Marks(s) -> marks                  bits where it holds '=', CR and LF (`equals`,
//                                      `returns`, `feeds`), from one load: a kernel that
//                                      streams (YencDecodeStreamWith) only, which also names
//                                      its Mask type and its LineKernel
//   DecodeEscaped(s, removed, escaped, out) -> end
//                                      the bytes of s[0, kWidth) but those in `removed`, each
//                                      less 42 and, in `escaped`, less 64 more, at out on; for
//                                      each 8-character quarter writes 8 bytes where its bytes
//                                      start, so up to 4 bytes past the end given back when a
//                                      quarter holds an escape (never more than kWidth in all);
//                                      a kernel that streams may write all of out[0, kWidth)
//
// Included only by the files of the fast paths (yenc_codec_ssse3.cpp, _avx2.cpp, _avx512.cpp);
// everything here has internal linkage, so each of them gets its own copy built for its own
// instruction set.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "codec/kernels_ssse3.h"
#include "codec/yenc_codec_paths.h"

namespace tavrel {
namespace {

constexpr unsigned char kYencOffset = 42;
constexpr unsigned char kYencEscapeOffset = 64;

// The last column a byte may take before the line must end (0-based): a character written
// there ends its line.
constexpr std::size_t kYencLastColumn = kYencLineChars - 1;

struct YencTables {
    // Encoding: for the escape mask of 8 bytes, the order of their 8..16 characters: an index
    // 0..7, or -128 where an '=' goes in front of the byte that follows; -128 after the end.
    std::array<std::array<std::int8_t, 16>, 256> expand{};
    // Decoding: for the mask of 8 characters to drop, the indexes of those kept, then -128.
    std::array<std::array<std::int8_t, 8>, 256> keep{};
    // The bits set in each byte value.
    std::array<std::uint8_t, 256> bits{};
};

constexpr YencTables MakeYencTables() {
    YencTables t;
    for (unsigned m = 0; m < 256; ++m) {
        std::size_t e = 0;
        std::size_t k = 0;
        for (unsigned j = 0; j < 8; ++j) {
            if ((m >> j) & 1) {
                t.expand[m][e++] = -128;
                ++t.bits[m];
            } else {
                t.keep[m][k++] = static_cast<std::int8_t>(j);
            }
            t.expand[m][e++] = static_cast<std::int8_t>(j);
        }
        for (; e < 16; ++e) t.expand[m][e] = -128;
        for (; k < 8; ++k) t.keep[m][k] = -128;
    }
    return t;
}

alignas(64) inline constexpr YencTables kYencTables = MakeYencTables();

[[gnu::always_inline]] inline std::size_t Bits8(std::uint32_t m) {
    return kYencTables.bits[m & 0xFF];
}

// The bits set in a mask: by the instruction where the file is built for a set that has it.
[[gnu::always_inline]] inline std::size_t Bits32(std::uint32_t m) {
#if defined(__POPCNT__)
    return static_cast<std::size_t>(__builtin_popcount(m));
#else
    return Bits8(m) + Bits8(m >> 8) + Bits8(m >> 16) + Bits8(m >> 24);
#endif
}

// The characters of 8 bytes (their written values at 0..7 of `values`, or 8..15 with `at` 8,
// each critical one already plus 64) with '=' before the escaped ones (`mask`), stored as 16
// bytes at out; returns the characters that count.
[[gnu::always_inline]] inline std::size_t StoreExpanded8(__m128i values, std::uint32_t mask, int at,
                                                         char* out) {
    const __m128i order = _mm_add_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kYencTables.expand[mask & 0xFF].data())),
        _mm_set1_epi8(static_cast<char>(at)));
    const __m128i equals =
        _mm_and_si128(_mm_cmpgt_epi8(_mm_setzero_si128(), order), _mm_set1_epi8('='));
    Store16(out, _mm_or_si128(_mm_shuffle_epi8(values, order), equals));
    return 8 + Bits8(mask);
}

// The bytes of 8 characters (`values` at 0..7, or 8..15 with `at` 8) but those dropped
// (`mask`), stored as 8 bytes at out; returns the bytes that count.
[[gnu::always_inline]] inline std::size_t StoreKept8(__m128i values, std::uint32_t mask, int at,
                                                     unsigned char* out) {
    const __m128i order = _mm_add_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kYencTables.keep[mask & 0xFF].data())),
        _mm_set1_epi8(static_cast<char>(at)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, order));
    return 8 - Bits8(mask);
}

// Encoding -----------------------------------------------------------------------------------

// One byte's character at `column` of its line, escaped as the reference escapes it there,
// and the line's end once the line is full; `last`: the byte ends the file. Returns the
// column after it.
[[gnu::always_inline]] inline std::size_t EncodeYencByte(unsigned char byte, std::size_t column,
                                                         bool last, char*& out) {
    const unsigned char c = static_cast<unsigned char>(byte + kYencOffset);
    const bool line_start = column == 0;
    const bool line_end = column >= kYencLastColumn || last;
    bool escape = c == '\0' || c == '\n' || c == '\r' || c == '=';
    if (c == '\t' || c == ' ') escape = escape || line_start || line_end;
    if (c == '.') escape = escape || line_start;
    if (escape) {
        *out++ = '=';
        *out++ = static_cast<char>(static_cast<unsigned char>(c + kYencEscapeOffset));
        column += 2;
    } else {
        *out++ = static_cast<char>(c);
        column += 1;
    }
    if (column >= kYencLineChars || last) {
        *out++ = '\r';
        *out++ = '\n';
        column = 0;
    }
    return column;
}

// The characters of src[0, n) as the reference writes them, going on from state. Whole
// vectors are written where no byte of them starts or ends a line; the byte that begins a line
// and the one or two that end it are written a byte at a time, and so are the bytes after the
// last whole vector. Writes dst[0, YencEncodeBound(n)) at most.
template <typename Kernel>
std::size_t YencEncodeWith(const unsigned char* src, std::size_t n, char* dst,
                           YencEncodeState& state, bool final) {
    constexpr std::size_t kWidth = Kernel::kWidth;
    char* out = dst;
    std::size_t column = state.column;
    std::size_t i = 0;
    // The file's last byte ends its line: it is never in a vector.
    const std::size_t limit = final && n > 0 ? n - 1 : n;
    while (i + kWidth <= limit) {
        if (column == 0) column = EncodeYencByte(src[i++], column, false, out);
        if (i + kWidth > limit) break;
        const std::uint32_t mask = Kernel::Encode(src + i, out);
        const std::size_t chars = kWidth + Bits32(mask);
        if (column + chars <= kYencLastColumn) {
            out += chars;
            column += chars;
            i += kWidth;
            continue;
        }
        // The line ends inside the vector: keep the most bytes whose characters end before its
        // last column (k bytes take k characters and one more for each escape among them),
        // then finish the line a byte at a time.
        const std::size_t room = kYencLastColumn - column;
        std::size_t kept = room < kWidth ? room : kWidth;
        for (;;) {
            const std::uint32_t below = kept == 32 ? mask : mask & ((std::uint32_t{1} << kept) - 1);
            const std::size_t taken = kept + Bits32(below);
            if (taken <= room) {
                out += taken;
                column += taken;
                break;
            }
            kept -= (taken - room + 1) / 2;
        }
        i += kept;
        while (column != 0 && i < limit) column = EncodeYencByte(src[i++], column, false, out);
    }
    for (; i < n; ++i) column = EncodeYencByte(src[i], column, final && i + 1 == n, out);
    if (final && column > 0) {  // an empty final call ends the line begun
        *out++ = '\r';
        *out++ = '\n';
        column = 0;
    }
    state.column = column;
    return static_cast<std::size_t>(out - dst);
}

// Decoding -----------------------------------------------------------------------------------

// Characters of a line one at a time from an escape carried in; for vectors that hold "==",
// which only a damaged or hostile text has.
inline unsigned char* DecodeYencCarried(const char* s, std::size_t n, unsigned char* out,
                                        bool& carry) {
    for (std::size_t j = 0; j < n; ++j) {
        const unsigned char c = static_cast<unsigned char>(s[j]);
        if (carry) {
            *out++ = static_cast<unsigned char>(c - kYencEscapeOffset - kYencOffset);
            carry = false;
        } else if (c == '=') {
            carry = true;
        } else {
            *out++ = static_cast<unsigned char>(c - kYencOffset);
        }
    }
    return out;
}

// The `valid` first characters of the vector at s (all when `valid` is kWidth), with an escape
// carried in from the vector before, to out; returns the end and sets whether its last
// character is an escape whose byte follows.
template <typename Kernel>
[[gnu::always_inline]] inline unsigned char* DecodeYencVector(const char* s, std::uint32_t valid,
                                                              unsigned char* out, bool& carry) {
    // Every vector takes the shuffles, escapes or not: in random data about two vectors in five
    // hold one, and a branch on it mispredicted so often that taking them always measured
    // faster on texts larger than the caches.
    const std::uint32_t equals = Kernel::Equals(s) & valid;
    if ((equals & (equals >> 1)) != 0) {
        return DecodeYencCarried(s, static_cast<std::size_t>(__builtin_popcount(valid)), out,
                                 carry);
    }
    // No two '=' side by side: each one is an escape, but the first when an escape carried in
    // makes it an escaped character.
    const std::uint32_t escapes = equals & ~static_cast<std::uint32_t>(carry);
    const std::uint32_t escaped = ((escapes << 1) | static_cast<std::uint32_t>(carry)) & valid;
    carry = ((escapes & ~(valid >> 1)) & valid) != 0;
    return Kernel::DecodeEscaped(s, escapes | ~valid, escaped, out);
}

// The length of the line at s[0, rest) up to its first CR or LF, and the length with its end,
// or 0 when the line has no end in view or a CR that no LF follows.
struct YencLineSpan {
    std::size_t chars = 0;
    std::size_t whole = 0;
};

template <typename Kernel>
[[gnu::always_inline]] inline YencLineSpan FindYencLineEnd(const char* s, std::size_t rest) {
    constexpr std::size_t kWidth = Kernel::kWidth;
    std::size_t pos = 0;
    for (;; pos += kWidth) {
        if (pos + kWidth > rest) {
            while (pos < rest && s[pos] != '\n' && s[pos] != '\r') ++pos;
            if (pos == rest) return {};
            break;
        }
        const std::uint32_t ends = Kernel::Ends(s + pos);
        if (ends != 0) {
            pos += static_cast<std::size_t>(__builtin_ctz(ends));
            break;
        }
    }
    if (s[pos] == '\n') return {pos, pos + 1};
    if (pos + 1 < rest && s[pos + 1] == '\n') return {pos, pos + 2};
    return {};
}

// n < 64 bytes from `from` to `to`, by two copies of a fixed size that overlap: no call.
[[gnu::always_inline]] inline void CopyFew(unsigned char* to, const unsigned char* from,
                                           std::size_t n) {
    const auto two = [&](auto size) {
        std::memcpy(to, from, size);
        std::memcpy(to + n - size, from + n - size, size);
    };
    if (n >= 32) {
        two(std::integral_constant<std::size_t, 32>());
    } else if (n >= 16) {
        two(std::integral_constant<std::size_t, 16>());
    } else if (n >= 8) {
        two(std::integral_constant<std::size_t, 8>());
    } else if (n >= 4) {
        two(std::integral_constant<std::size_t, 4>());
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// Whole lines one at a time, as the reference takes them (and, for a path that streams, the
// lines at the edges of the text that YencDecodeStreamWith leaves). A line is checked whole before
// any of it is written (its end, a carriage return inside, an escape at its end). Its vectors but
// the last 8..kWidth+7 characters are written straight to dst (the bytes a quarter writes past its
// end are covered by the characters after it); the rest goes through a buffer and is copied, so
// nothing past the line's bytes is written.
template <typename Kernel>
YencLinesDone YencDecodeLinesWith(const char* src, std::size_t len, std::size_t max_lines,
                                  unsigned char* dst) {
    constexpr std::size_t kWidth = Kernel::kWidth;
    YencLinesDone done;
    while (done.lines < max_lines) {
        const char* s = src + done.consumed;
        const std::size_t rest = len - done.consumed;
        if (rest == 0 || s[0] == '.' || (rest >= 2 && s[0] == '=' && s[1] == 'y')) break;
        const YencLineSpan line = FindYencLineEnd<Kernel>(s, rest);
        if (line.whole == 0) break;
        // An odd run of '=' at the end leaves the last one without its byte.
        std::size_t run = 0;
        while (run < line.chars && s[line.chars - 1 - run] == '=') ++run;
        if (run % 2 == 1) break;

        unsigned char* out = dst + done.written;
        bool carry = false;
        std::size_t pos = 0;
        for (; pos + kWidth + 8 <= line.chars; pos += kWidth) {
            out = DecodeYencVector<Kernel>(s + pos, Kernel::kAll, out, carry);
        }
        // The rest: fewer than kWidth + 8 characters, read from a copy when the vectors would
        // reach past src.
        const char* tail = s + pos;
        const std::size_t left = line.chars - pos;
        alignas(32) char padded[2 * kWidth];
        if (pos + 2 * kWidth > rest) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, tail, left);
            tail = padded;
        }
        alignas(32) unsigned char bytes[3 * kWidth];
        unsigned char* end = bytes;
        for (std::size_t at = 0; at < left; at += kWidth) {
            const std::size_t valid = left - at < kWidth ? left - at : kWidth;
            const std::uint32_t valid_mask =
                valid == kWidth ? Kernel::kAll : (std::uint32_t{1} << valid) - 1;
            end = DecodeYencVector<Kernel>(tail + at, valid_mask, end, carry);
        }
        CopyFew(out, bytes, static_cast<std::size_t>(end - bytes));
        out += end - bytes;
        done.written = static_cast<std::size_t>(out - dst);
        done.consumed += line.whole;
        ++done.lines;
    }
    return done;
}

// True when a line that begins at s[0, rest) is one the bulk path must leave: a dot (the
// caller undoes doubled dots) or a keyword line. A line begun at the end of the text is left
// anyway, for want of its end.
[[gnu::always_inline]] inline bool YencLineLeft(const char* s, std::size_t rest) {
    return rest > 0 && (s[0] == '.' || (rest >= 2 && s[0] == '=' && s[1] == 'y'));
}

// Whole lines in one pass over the text, a vector at a time, line ends and all: the escapes,
// carriage returns and line feeds are dropped in the same step. The kernel names its mask type
// (a bit a character) and the kernel of YencDecodeLinesWith (LineKernel). A vector is decoded when
// everything in it is plain: no "==" (only damaged texts have one), no escape of a line end,
// no carriage return without its line feed, no line after it that begins with a dot or "=y",
// and not more lines than are asked for. The lines are counted as their line feeds pass; the
// lines before the vector's last line feed are done, and the rest of the vector belongs to a
// line not yet seen whole. At the first vector that is not plain, or near the end of the text,
// the line begun is decoded again by YencDecodeLinesWith, which takes the rest.
//
// A vector's bytes are written at most at the offset of its characters, kWidth bytes at the
// most, so nothing past dst + len is written; what lies past the bytes reported is scratch.
template <typename Kernel>
YencLinesDone YencDecodeStreamWith(const char* src, std::size_t len, std::size_t max_lines,
                                   unsigned char* dst) {
    using Mask = typename Kernel::Mask;
    constexpr std::size_t kWidth = Kernel::kWidth;
    constexpr Mask kTop = Mask{1} << (kWidth - 1);
    const auto count = [](Mask m) { return static_cast<std::size_t>(__builtin_popcountll(m)); };
    YencLinesDone done;
    if (len == 0 || YencLineLeft(src, len)) return done;
    unsigned char* out = dst;
    std::size_t pos = 0;
    bool carry = false;    // an '=' ended the vector before: it escapes the first character
    bool open_cr = false;  // a carriage return ended it: a line feed must come first
    while (pos + kWidth <= len && done.lines < max_lines) {
        const char* s = src + pos;
        const auto marks = Kernel::Marks(s);
        const Mask escapes = marks.equals & ~static_cast<Mask>(carry);
        const Mask escaped = (escapes << 1) | static_cast<Mask>(carry);
        const Mask ends = marks.returns | marks.feeds;
        const bool plain = (marks.equals & (marks.equals >> 1)) == 0 && (escaped & ends) == 0 &&
                           (marks.returns & ~(marks.feeds >> 1) & (kTop - 1)) == 0 &&
                           !(open_cr && (marks.feeds & 1) == 0);
        if (!plain) break;
        const std::size_t lines = count(marks.feeds);
        if (lines > max_lines - done.lines) break;
        bool left = false;
        for (Mask m = marks.feeds; m != 0; m &= m - 1) {
            const std::size_t next = pos + static_cast<std::size_t>(__builtin_ctzll(m)) + 1;
            left = left || YencLineLeft(src + next, len - next);
        }
        if (left) break;
        const Mask removed = escapes | ends;
        unsigned char* end = Kernel::DecodeEscaped(s, removed, escaped, out);
        carry = (escapes & kTop) != 0;
        open_cr = (marks.returns & kTop) != 0;
        if (marks.feeds != 0) {
            // The bytes after the last line feed are the next line's.
            const int last = 63 - __builtin_clzll(marks.feeds);
            const Mask through = last == 63 ? ~Mask{0} : (Mask{2} << last) - 1;
            done.lines += lines;
            done.consumed = pos + static_cast<std::size_t>(last) + 1;
            done.written =
                static_cast<std::size_t>(end - dst) - count(~removed & Kernel::kAll & ~through);
        }
        out = end;
        pos += kWidth;
    }
    const YencLinesDone rest = YencDecodeLinesWith<typename Kernel::LineKernel>(
        src + done.consumed, len - done.consumed, max_lines - done.lines, dst + done.written);
    done.lines += rest.lines;
    done.consumed += rest.consumed;
    done.written += rest.written;
    return done;
}

}  // namespace
}  // namespace tavrel
