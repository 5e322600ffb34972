// A quick look into a file to tell a uuencoded text or a saved mail from any other file, for a
// front end that must choose between decoding and encoding a file without asking (a file dropped on
// the window).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// How far into a file the look goes.
inline constexpr std::size_t kSniffBytes = 64 * 1024;

// Whether one of the lines in `text` opens a section: a begin line of either kind, with its
// mode and a name, as the decode run would take it. Lines end as the decode run ends them (a
// line feed, a carriage return, or both); a last line without an end counts, and so does the
// part of a line up to its first NUL byte.
bool TextHoldsBeginLine(std::string_view text);

// Whether `text` starts as the decode run takes a saved mail, a mailbox or a news article in
// MIME form (its first header block ends within `text`): its parts are decoded.
bool TextIsMessage(std::string_view text);

// Whether a decode has work in `text`: a begin line, or a message (TextIsMessage).
bool TextIsToDecode(std::string_view text);

// TextIsToDecode on the first kSniffBytes of the file at `path`. False for anything that is
// not a regular file (nothing is opened then, so a FIFO can't block the caller) and for a
// file that can't be read.
bool HoldsTextToDecode(const std::string& path);

}  // namespace tavrel
