// Names shown to the user safely: a name taken from a text may hold bytes that drive a
// terminal (escape sequences that clear it or retitle it, a bell) or forge a line of output
// (a line feed followed by a log line of its own). Shown through EscapeControlChars, every such
// byte is visible and harmless, while the file keeps its real bytes.
#pragma once

#include <string>
#include <string_view>

namespace tavrel::platform {

// `text` with its control characters written as C-style escapes:
//   line feed "\n", carriage return "\r", tab "\t", bell "\a"; every other byte of 0x00-0x1F
//   and 0x7F as a backslash and three octal digits ("\033" for ESC, "\177" for DEL);
//   the C1 control characters U+0080-U+009F, which some terminals obey as ESC sequences,
//   byte by byte in octal ("\302\233" for U+009B);
//   a byte of 0x80-0x9F that is not part of a well-formed UTF-8 character, which a terminal
//   reading bytes as they come obeys as a C1 control (0x9B opens a control sequence as
//   ESC [ does), in octal ("\233");
//   a backslash itself as "\\".
// Every other byte stays as it is, so UTF-8 names read as they are. Escaping the backslash
// keeps the shown form unambiguous: no name can be shown as another name's escaped form, so
// what is printed can't be forged. Names decoded from a text never hold a backslash (it parts
// folders in a begin line), so only a local file's name can show one doubled.
std::string EscapeControlChars(std::string_view text);

// `text` as EscapeControlChars shows it, with every other byte that is no part of a well-formed
// UTF-8 character in octal as well ("\351" for a Latin-1 e acute, "\377" for 0xFF). The result
// is always well-formed UTF-8: this is the form for a display that shows characters, not bytes
// (the window), where such a byte could only become a replacement character and names that
// differ in it would look alike. A terminal is given the bytes themselves (EscapeControlChars),
// which it shows in whatever encoding it reads.
std::string EscapeControlCharsAndStrayBytes(std::string_view text);

}  // namespace tavrel::platform
