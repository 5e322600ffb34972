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

// The first five characters are "begin" (so "beginning" passes too).
bool IsBeginLine(std::string_view line);

// The output name of a begin line: the rest of the line after the keyword and mode tokens,
// trailing blanks trimmed, then only what follows its last '\\', '/' or ':'. Empty when the
// line has fewer than three tokens or the name is empty, "." or "..".
std::optional<std::string> BeginLineName(std::string_view line);

// Exactly one grave accent.
bool IsEndMarker(std::string_view line);

// The body-line test: the count n of the line when it is a body line, otherwise -1.
// n is the first character read as a signed 8-bit value less 32 (no grave accent mapping);
// the line is a body line when n >= 0 and ceil(n/3) == floor(len/4).
int BodyLineCount(std::string_view line);

// Decodes a line that passed the body-line test into out (room for 63 bytes) and returns n.
// A line one character short takes the code 0 as its last character.
int DecodeBodyLine(std::string_view line, unsigned char* out);

}  // namespace tavrel
