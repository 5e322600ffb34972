// The body of a yEnc section: the lines between "=ybegin" (and "=ypart") and "=yend".
// A byte b is written as (b + 42) mod 256; the four critical results (NUL, LF, CR and '=') are
// written as '=' and the result plus 64, mod 256. A careful writer also escapes TAB and SPACE
// that begin or end a line and a '.' that begins one, so that mail and news transports, which
// strip blanks at line ends and double leading dots, leave the text alone. A reader takes
// whatever follows '=' as an escaped byte. Lines of `line=` characters (an escape at the end
// makes one a character longer) end with CR LF.
//
// Decoding: a section's lines reach the decoder without their line ends. A line reader may cut
// a long line into pieces; an '=' at the end of a piece then escapes the first character of
// the next piece of the same line, while an '=' that ends a whole line has lost its byte
// (the decoder drops it and counts it). A line that begins with "=y" is a keyword line, never
// body: 'y' is never the result of an escape a writer needs. Leading dots doubled by a news
// transport are undone by the caller, which knows whether the text is a saved article.
//
// The bulk path decodes whole lines straight from a reader's buffer (line ends included) and
// leaves every line it can't take whole to YencDecoder, so the two can take turns at any line.
//
// The scalar path is the reference; the fast paths sit behind the same table, give the same
// results on every input, and are chosen with the classic line codec's (TAVREL_CODEC), but for
// one more of this codec's own: "avx512", for processors with AVX-512 VBMI2, whose compress
// and expand instructions drop and place the escapes in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavrel {

// The characters of a body line as this program writes it (before an escape at its end).
inline constexpr std::size_t kYencLineChars = 128;

// The room an encode of n bytes may need: every byte escaped, and a CR LF for every line.
constexpr std::size_t YencEncodeBound(std::size_t n) {
    return 2 * n + 2 * (n / (kYencLineChars / 2) + 2);
}

// The encoding state of one section: the column of the line begun.
struct YencEncodeState {
    std::size_t column = 0;
};

// What a bulk decode took and gave.
struct YencLinesDone {
    std::size_t lines = 0;     // whole lines decoded
    std::size_t consumed = 0;  // characters taken from src, line ends included
    std::size_t written = 0;   // bytes written to dst
};

struct YencCodec {
    // The same names as the classic line codec's paths: "scalar", "ssse3", "avx2"; and
    // "avx512", this codec's alone.
    const char* name;

    // Encodes src[0, n) as body lines of kYencLineChars characters with the careful escapes,
    // going on from state.column and leaving it where the text stops. Each line ends "\r\n"
    // once it holds kYencLineChars characters or more. `final`: src ends the file, so its last
    // byte ends the last line (a TAB or SPACE there is escaped) and that line gets its "\r\n".
    // dst needs room for YencEncodeBound(n), all of which a path may use as scratch; the
    // text is dst[0, result) and nothing past the room is touched. Returns the characters written.
    std::size_t (*encode)(const unsigned char* src, std::size_t n, char* dst,
                          YencEncodeState& state, bool final);

    // Decodes whole body lines from the start of src[0, len). A line is taken when its "\n"
    // or "\r\n" end lies inside src, it begins with neither "=y" nor '.', it ends with no '='
    // and it holds no carriage return but the one before its line feed. Stops before the first
    // line that is not taken, or after max_lines lines; that line is YencDecoder's. Reads
    // nothing outside src[0, len). dst needs room for len bytes, which a path may use as
    // scratch: the bytes are dst[0, written), and what lies past them is left undefined.
    YencLinesDone (*decode_lines)(const char* src, std::size_t len, std::size_t max_lines,
                                  unsigned char* dst);

    // True when this machine can run the path.
    bool (*supported)();
};

// The path TAVREL_CODEC names if this codec has it, else the classic line codec's choice
// (ActiveLineCodec); when the variable is unset, the fastest this machine runs. Chosen once,
// thread safe.
const YencCodec& ActiveYencCodec();

// Every path this build knows, the reference first, in the classic line codec's order, then
// "avx512".
std::span<const YencCodec* const> AllYencCodecs();

// The reference path.
const YencCodec& ScalarYencCodec();

// The named path if this build has it and the machine supports it, else nullptr.
const YencCodec* FindYencCodec(std::string_view name);

// True for a line (without its line end) that is a keyword line: it begins with "=y".
inline bool IsYencKeywordLine(std::string_view line) {
    return line.size() >= 2 && line[0] == '=' && line[1] == 'y';
}

// The decoding state of one section's body: an escape begun at the end of a cut piece.
class YencDecoder {
  public:
    // Decodes a piece of a body line (without its line end) into out, which needs room for
    // piece.size() bytes; returns the bytes written. `line_goes_on`: the reader cut the line
    // after this piece, so an '=' at its end escapes the next piece's first character.
    std::size_t DecodePiece(std::string_view piece, unsigned char* out, bool line_goes_on);

    // Lines that ended with an '=' whose byte was lost.
    std::uint64_t DanglingEscapes() const { return m_dangling; }

  private:
    bool m_escape = false;
    std::uint64_t m_dangling = 0;
};

}  // namespace tavrel
