// The body of a base64 section: the lines between "begin-base64 MODE NAME" and "====". The
// alphabet is A-Z a-z 0-9 + / with '=' padding; a full line is 60 characters for 45 bytes,
// as GNU `uuencode -m` writes them.
//
// Encoding: whole 45-byte blocks go through a bulk path (EncodeBase64Body does it all), the
// last, shorter line through EncodeBase64Line, which pads. The text is byte for byte what
// GNU `uuencode -m` writes between its begin line and "====".
//
// Decoding: the lines of a section are one stream of characters. A group of four may be
// split across lines, and a padded group ("QQ==", "QUI=") may stand in mid-text, after which
// the next group starts afresh. A Base64Decoder carries the unfinished group from one line
// to the next. A decode run whose reader hands over lines without their ends, and lets it
// peek at the text that follows, reads a section so:
//
//     Base64Decoder decoder;
//     for (;;) {
//         if (decoder.Aligned()) {  // standard lines straight from the reader's buffer
//             const Base64LinesDone done = codec.decode_lines(peek, peek_len, most, out);
//             // write out[0, done.written), skip done.consumed characters
//             if (done.lines > 0) continue;
//         }
//         // the next line; none: the text ended before "====", the section is incomplete
//         if (IsBase64EndLine(line)) { decoder.Finish(); break; }  // complete
//         const Base64Decoder::LineResult r = decoder.DecodeLine(line, out);
//         // write out[0, r.written)
//         if (r.bad) break;  // incomplete; the bytes before the bad character are kept
//     }
//
// The bulk path takes only lines that such a reader splits the same way (it ends a line at
// a carriage return alone too; the bulk path takes no line with a carriage return inside),
// so the two can take turns at any line.
//
// The scalar path is the reference; the SSSE3 and AVX2 paths sit behind the same table and
// give the same results on every input. The path is chosen with the classic line codec's:
// TAVREL_CODEC forces both (see ActiveLineCodec).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavrel {

// Bytes of one full line, and its characters without and with the line feed.
inline constexpr std::size_t kBase64BlockBytes = 45;
inline constexpr std::size_t kBase64LineChars = 60;
inline constexpr std::size_t kBase64LineBytes = 61;
// The line that ends a section, and its text as written (with its line feed).
inline constexpr std::string_view kBase64EndLine = "====";
inline constexpr std::string_view kBase64EndLineText = "====\n";

// True for the line (without its line end) that ends a section: exactly "====". GNU uudecode
// ends a section at any line that begins with "====" ("==== " too); here such a line is a
// line of the section, whose first '=' is a bad character: the same bytes, but the section
// ends incomplete.
bool IsBase64EndLine(std::string_view line);

// --- Encoding -----------------------------------------------------------------------------

// Writes the line of 1..45 bytes: 4 * ceil(n / 3) characters, the last group padded with
// '=' when n is not a multiple of 3, then "\n". Returns the characters written (at most 61).
std::size_t EncodeBase64Line(const unsigned char* bytes, std::size_t n, char* out);

// The characters of the lines that EncodeBase64Body writes for `size` bytes (0 for 0 bytes:
// an empty file has no body lines).
std::uint64_t Base64BodySize(std::uint64_t size);

// --- Bulk paths ----------------------------------------------------------------------------

// What a bulk decode took and gave.
struct Base64LinesDone {
    std::size_t lines = 0;     // lines decoded
    std::size_t consumed = 0;  // characters taken from src, line ends included
    std::size_t written = 0;   // bytes written to dst: 3 for every 4 characters of the lines
};

struct Base64Codec {
    // The same names as the classic line codec's paths: "scalar", "ssse3", "avx2".
    const char* name;

    // Encodes `blocks` whole blocks of 45 bytes from src into blocks * 61 characters of full
    // lines (60 characters and "\n") at dst.
    void (*encode_blocks)(const unsigned char* src, std::size_t blocks, char* dst);

    // Decodes standard lines from the start of src[0, len), for a stream that is aligned
    // (Base64Decoder::Aligned): a standard line is 4k characters (k >= 1), all of them in the
    // alphabet (no '=', no blank, no carriage return inside), then "\n" or "\r\n", wholly
    // inside src. Stops before the first line that is not standard or after max_lines lines;
    // that line is the scalar step's (DecodeLine). Reads nothing outside src[0, len); writes
    // exactly dst[0, written), so dst needs room for 3 * (len / 4) bytes at most. The stream
    // stays aligned.
    Base64LinesDone (*decode_lines)(const char* src, std::size_t len, std::size_t max_lines,
                                    unsigned char* dst);

    // True when this machine can run the path.
    bool (*supported)();
};

// The path of the classic line codec's name (ActiveLineCodec): chosen once, thread safe.
const Base64Codec& ActiveBase64Codec();

// Every path this build knows, the reference first, in the classic line codec's order.
std::span<const Base64Codec* const> AllBase64Codecs();

// The reference path.
const Base64Codec& ScalarBase64Codec();

// The named path if this build has it and the machine supports it, else nullptr.
const Base64Codec* FindBase64Codec(std::string_view name);

// Encodes `size` bytes as base64 lines into dst, which has room for Base64BodySize(size)
// characters: whole blocks through `codec`, the last, shorter line through EncodeBase64Line.
// Returns the characters written. An encode run that fills its output buffer in pieces
// passes whole blocks except for the file's very last piece.
std::size_t EncodeBase64Body(const Base64Codec& codec, const unsigned char* src, std::size_t size,
                             char* dst);

// --- Streaming decode ----------------------------------------------------------------------

// The decoding state of one section: the characters of a group not yet complete. Starts
// aligned; one decoder per section.
class Base64Decoder {
  public:
    struct LineResult {
        std::size_t written = 0;  // bytes written to out
        // When the line holds a character that is not base64 here (outside the alphabet, or a
        // '=' where no padding may stand): its place in the line. The bytes of the groups
        // completed before it are written; the section ends there.
        bool bad = false;
        std::size_t bad_at = 0;
    };

    // Decodes a line's text (without its line end) as the continuation of the stream: the
    // characters pending from earlier lines come first. out needs room for
    // 3 * (line.size() / 4 + 1) bytes. After a bad character the decoder is left as it was
    // just before it; the caller ends the section. (GNU uudecode keeps nothing of a line with
    // a bad character, refuses CR LF ends, and fails on a line that completes no group, such
    // as a blank line or "QU" in "QU", "JD"; this decoder keeps the groups before the bad
    // character, and takes the others as the stream they are.)
    LineResult DecodeLine(std::string_view line, unsigned char* out);

    // No group is begun: the bulk path may take the next lines.
    bool Aligned() const { return m_count == 0; }

    // Ends the section (at its "====" line). A group left unfinished is dropped here, as GNU
    // uudecode drops it (it still reports success): "QUJDQUI" decodes to "ABC", the "QUI"
    // giving nothing; a caller that keeps such a group's bytes takes them first (Unfinished).
    // Returns the number of characters dropped (0..3, padding included), so the caller can tell a
    // clean end from such a one. The decoder is aligned afterwards.
    std::size_t Finish();

    // The bytes that the group begun carries whole, as its padded form would give them
    // ("bG8" gives "lo", "QQ" and "QQ=" give "A"); a lone character carries none. Writes at
    // most 2 bytes to out and returns how many; the decoder is left as it was, so that Finish
    // still tells what was left over. A writer that leaves out the padding ends its text so.
    std::size_t Unfinished(unsigned char* out) const;

  private:
    std::uint32_t m_bits = 0;    // the sextets of the group begun, in its low bits
    std::uint8_t m_count = 0;    // characters of the group begun, 0..3, padding included
    std::uint8_t m_padding = 0;  // how many of them are '='
};

}  // namespace tavrel
