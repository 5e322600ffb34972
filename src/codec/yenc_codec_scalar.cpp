// The reference yEnc paths, a byte at a time.
#include <cstring>

#include "codec/yenc_codec.h"
#include "codec/yenc_codec_paths.h"

namespace tavrel {

namespace {

// A byte b is written as b + 42 mod 256; an escaped character adds 64 more after the '='. For
// example, byte 214 gives 0, a NUL, so it is written as '=' and '@' (0 + 64).
constexpr unsigned char kEscape = '=';
constexpr unsigned char kOffset = 42;
constexpr unsigned char kEscapeOffset = 64;

bool YencSupportedAlways() {
    return true;
}

// Whether the written character c must be escaped at this place of its line.
bool YencNeedsEscape(unsigned char c, bool line_start, bool line_end) {
    // NUL, LF, CR and '=' are escaped anywhere. TAB and SPACE are escaped only at a line's start
    // or end, and '.' only at its start.
    switch (c) {
        case '\0':
        case '\n':
        case '\r':
        case kEscape:
            return true;
        case '\t':
        case ' ':
            return line_start || line_end;
        case '.':
            return line_start;
        default:
            return false;
    }
}

// line_end is decided before the escape, so a character that fills the line is escaped under the
// end-of-line rule. An escape at column 127 moves the column to 129, so a line can be one
// character longer than kYencLineChars.
std::size_t YencEncodeScalar(const unsigned char* src, std::size_t n, char* dst,
                             YencEncodeState& state, bool final) {
    char* out = dst;
    std::size_t column = state.column;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(src[i] + kOffset);
        // A character ends its line when it fills the line, or when it is the file's last.
        const bool line_end = column + 1 >= kYencLineChars || (final && i + 1 == n);
        // column == 0 only just after a CR LF or at a section's start, so a '.' there is escaped
        // even when it continues the previous call's text.
        if (YencNeedsEscape(c, column == 0, line_end)) {
            *out++ = static_cast<char>(kEscape);
            *out++ = static_cast<char>(static_cast<unsigned char>(c + kEscapeOffset));
            column += 2;
        } else {
            *out++ = static_cast<char>(c);
            column += 1;
        }
        // The CR LF follows the character that reaches 128 or more, so no line begins with the
        // second half of an escape.
        if (column >= kYencLineChars) {
            *out++ = '\r';
            *out++ = '\n';
            column = 0;
        }
    }
    // With column 0, nothing is added, so empty input or input ending exactly on a full line gets
    // no empty line.
    if (final && column > 0) {
        *out++ = '\r';
        *out++ = '\n';
        column = 0;
    }
    state.column = column;
    return static_cast<std::size_t>(out - dst);
}

// Each line is measured by YencBulkLineLength and decoded without its "\n" or "\r\n". A length of
// 0 stops the loop and leaves that line to YencDecoder.
YencLinesDone YencDecodeLinesScalar(const char* src, std::size_t len, std::size_t max_lines,
                                    unsigned char* dst) {
    YencLinesDone done;
    while (done.lines < max_lines) {
        const std::size_t line_len = YencBulkLineLength(src + done.consumed, len - done.consumed);
        if (line_len == 0) break;
        // A line of its LF alone has no character before it to look at.
        const bool crlf = line_len >= 2 && src[done.consumed + line_len - 2] == '\r';
        const std::size_t chars = line_len - (crlf ? 2 : 1);
        done.written += DecodeYencChars(src + done.consumed, chars, dst + done.written);
        done.consumed += line_len;
        ++done.lines;
    }
    return done;
}

}  // namespace

// The checks run in this order: a leading '.', a leading "=y", no LF inside src, a dangling '=',
// and a stray CR. Any one of them refuses the line.
std::size_t YencBulkLineLength(const char* src, std::size_t len) {
    if (len == 0 || src[0] == '.') return 0;
    if (len >= 2 && src[0] == '=' && src[1] == 'y') return 0;
    const void* lf = std::memchr(src, '\n', len);
    if (lf == nullptr) return 0;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - src);
    std::size_t chars = end;
    if (chars > 0 && src[chars - 1] == '\r') --chars;
    if (chars > 0 && src[chars - 1] == '=') {
        // An '=' that ends the line may be the escaped character of an '=' before it: count
        // the run of them; an odd run leaves the last one without its byte.
        std::size_t run = 0;
        while (run < chars && src[chars - 1 - run] == '=') ++run;
        // "x==" has a run of 2 and is taken, because its last '=' is an escaped character. "x=" or
        // "x===" is refused.
        if (run % 2 == 1) return 0;
    }
    // Only the CR just before the LF has been trimmed, so any CR still found sits inside the line.
    if (std::memchr(src, '\r', chars) != nullptr) return 0;
    return end + 1;
}

// An '=' takes the next character minus 64, so "=@" gives 0 - 42 = 214. A last '=' with nothing
// after it decodes as itself.
std::size_t DecodeYencChars(const char* src, std::size_t len, unsigned char* dst) {
    unsigned char* out = dst;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        if (c == kEscape && i + 1 < len) {
            c = static_cast<unsigned char>(static_cast<unsigned char>(src[++i]) - kEscapeOffset);
        }
        *out++ = static_cast<unsigned char>(c - kOffset);
    }
    return static_cast<std::size_t>(out - dst);
}

// m_escape carries over between pieces. An empty piece leaves it set for the next piece.
std::size_t YencDecoder::DecodePiece(std::string_view piece, unsigned char* out,
                                     bool line_goes_on) {
    unsigned char* start = out;
    std::size_t i = 0;
    if (m_escape && !piece.empty()) {
        *out++ = static_cast<unsigned char>(static_cast<unsigned char>(piece[0]) - kEscapeOffset -
                                            kOffset);
        m_escape = false;
        i = 1;
    }
    for (; i < piece.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(piece[i]);
        if (c == kEscape) {
            if (i + 1 == piece.size()) {
                m_escape = true;
                break;
            }
            c = static_cast<unsigned char>(static_cast<unsigned char>(piece[++i]) - kEscapeOffset);
        }
        *out++ = static_cast<unsigned char>(c - kOffset);
    }
    // At a whole line's end, a pending escape has lost its byte. It is counted and cleared so the
    // next line starts fresh.
    if (m_escape && !line_goes_on) {
        m_escape = false;
        ++m_dangling;
    }
    return static_cast<std::size_t>(out - start);
}

// This is the reference entry, supported on every machine.
const YencCodec kScalarYencCodec = {"scalar", YencEncodeScalar, YencDecodeLinesScalar,
                                    YencSupportedAlways};

}  // namespace tavrel
