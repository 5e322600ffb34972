// The uuencoded text format: the group codec and the tests by which a reader tells
// begin lines, body lines and the end marker apart. Pure functions; no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Bytes of one full block and characters of one full body line ("M", 60 characters, "\n").
inline constexpr std::size_t kBlockBytes = 45;
inline constexpr std::size_t kBodyLineBytes = 62;
// The end lines: a grave accent alone, then "end".
inline constexpr std::string_view kEndLines = "`\nend\n";

// Three bytes to four characters. The six-bit value 0 is written as the grave accent.
void EncodeGroup(const unsigned char in[3], char out[4]);

// Four characters to three bytes, for every 8-bit code: a grave accent reads as a space,
// then each code less 32 is taken as a signed 8-bit value and shifted arithmetically, so
// codes outside the alphabet give their defined (and peculiar) bits.
void DecodeGroup(const char in[4], unsigned char out[3]);

// Writes the body line of a block of 1..45 bytes: count character, ceil(n/3) groups, line feed.
// The filler bytes of a final partial group are zeros. Returns the characters written
// (2 + 4 * ceil(n/3)); out needs room for 62.
std::size_t EncodeBodyLine(const unsigned char* block, std::size_t n, char* out);

// A line here is the reader's piece without its line end, taken up to its first NUL byte
// (see LineText).
std::string_view LineText(std::string_view piece);

// A begin line taken apart. Its form: the keyword (`begin`, or `begin-base64` for a base64
// section), blanks (spaces or tabs), a mode of octal digits only, blanks, then the name, which is
// the rest of the line with its trailing blanks trimmed. A name that is plainly a Windows path
// (a drive such as "C:" at its start, or a leading '\\') keeps what follows its last '\\' or
// '/' (and its drive); any other name keeps what follows its last '/', so colons and
// backslashes are a name's own characters ("meeting 10:30.txt"). A line of any other form opens
// nothing; a line of the form whose name is then empty, "." or ".." opens a section that can't
// be decoded (ReadBeginLine) and no section at all for ParseBeginLine. A prose line such as
// "beginning today I attach ..." is not a begin line.
struct BeginLine {
    enum class Kind { kUuencode, kBase64 };
    Kind kind = Kind::kUuencode;
    // The low 12 bits of the octal mode: permission bits, set-ID and sticky bits (a writer that
    // put the file type in front, as in 100644, gives 0644).
    unsigned mode = 0;
    std::string name;
    // The name as the line states it, before its folders are dropped.
    std::string stated;
};

// The begin line that a whole line is, of either kind, whatever its name gives.
std::optional<BeginLine> ReadBeginLine(std::string_view line);

// What a name stated in a begin line (or a yEnc name=) keeps: its last component, by the rule
// above.
std::string_view KeptName(std::string_view name);

// Whether a name kept from a begin line can name a file: not empty, ".", or "..".
bool IsUsableName(std::string_view name);

// The begin line that a whole line is, of either kind, when its name can name a file.
std::optional<BeginLine> ParseBeginLine(std::string_view line);

// Why a file's name would not come back as it stands from a begin line that states it (it
// begins or ends with a blank, it reads as a Windows path, it holds a '/', it can't name a
// file); null when it would.
const char* NameNotKeptReason(std::string_view name);

// The kind of begin line that a line starting with `start` can still be, judged on `start`
// alone: the keyword and a blank, then blanks and octal digits as far as `start` goes or up to
// a blank after the digits. Every begin line passes, and so does each of its beginnings that
// holds the keyword and a blank, so a reader that has only the first piece of a long line can
// ask; the whole line is then judged by ParseBeginLine. A line that passes may still open
// nothing ("begin 644" has no name).
std::optional<BeginLine::Kind> BeginLineKind(std::string_view start);

// BeginLineKind for the uuencode kind: `begin-base64` does not pass.
bool IsBeginLine(std::string_view line);

// The output name of a whole uuencode begin line (see BeginLine); nothing for a line of
// another form or kind, or whose name is empty, "." or "..".
std::optional<std::string> BeginLineName(std::string_view line);

// Exactly one grave accent.
bool IsEndMarker(std::string_view line);

// A full body line without its line end: "M" and 60 characters of the format (blank to grave
// accent), a block of 45 bytes as encoders write it.
bool IsFullBodyLine(std::string_view line);

// The body-line test: the count n of the line when it is a body line, otherwise -1.
// n is the first character read as a signed 8-bit value less 32 (no grave accent mapping);
// the line is a body line when n >= 0 and ceil(n/3) == floor(len/4).
int BodyLineCount(std::string_view line);

// A line made only of the format's characters (blank to grave accent) whose count character,
// for 1 to 60 bytes, asks for more groups than the line holds: that count; otherwise -1. Such
// a line lost its trailing blanks or is damaged; a line that passes the body-line test, one of
// other characters, or one whose count no line of 80 characters can hold, never is one.
int ShortBodyLineCount(std::string_view line);

// Decodes a line that passed the body-line test into out (room for 63 bytes) and returns n.
// A line one character short takes the code 0 as its last character.
int DecodeBodyLine(std::string_view line, unsigned char* out);

// The xxencoded form: the same lines (a count character, groups of four characters, "+" then
// "end" closing the section) in another alphabet. The six-bit values 0..63 are written as
// kXxAlphabet's characters in order, the count too (a full line of 45 bytes begins with 'h').
inline constexpr std::string_view kXxAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The body-line test of the xx form: the count n (the value of the first character) when every
// character of the line is in the xx alphabet and ceil(n/3) == floor(len/4); otherwise -1. No
// line passes both this test and BodyLineCount: a count character's value differs between the
// two alphabets by ten or more, so the two readings ask for different lengths.
int XxBodyLineCount(std::string_view line);

// Decodes a line that passed XxBodyLineCount into out (room for 63 bytes) and returns n, or -1
// for a line that did not.
int DecodeXxBodyLine(std::string_view line, unsigned char* out);

// The xx form's end marker: exactly "+", the line of no bytes.
inline bool IsXxEndMarker(std::string_view line) {
    return line.size() == 1 && line[0] == '+';
}

// A full xx body line without its line end: "h" and 60 characters of the xx alphabet.
bool IsFullXxBodyLine(std::string_view line);

}  // namespace tavrel
