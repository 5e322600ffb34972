// Every text that the runs and the file jobs put in the log or show to the user, and the one
// place where a failure becomes a sentence. Front ends add their own frame (a message box, or
// "tavrel-cli: " on standard error) around these.
#pragma once

#include <optional>
#include <string>

#include "platform/file.h"
#include "runs/replace_question.h"

namespace tavrel {

namespace texts {
inline constexpr const char* kNotUuencoded = "File is not in uuencode format.  File not decoded.";
inline constexpr const char* kDecodeCreated = "Created file :";
inline constexpr const char* kEncodeCreated = "Created file : ";
inline constexpr const char* kCouldNotOpen = "File could not be opened ";
inline constexpr const char* kCouldNotWrite = "File could not be written ";
inline constexpr const char* kCouldNotRead = "File could not be read ";
inline constexpr const char* kEncoding = "Encoding ";
inline constexpr const char* kDecoding = "Decoding ";
inline constexpr const char* kWarning = "Warning : ";
inline constexpr const char* kCancelledBeforeSection =
    "Warning : decoding was cancelled before the first section; nothing was decoded.";
inline constexpr const char* kDecodingCaption = "Decoding";
inline constexpr const char* kEncodingCaption = "Encoding";
}  // namespace texts

// What a run or a job was doing with a file when it failed.
enum class FileAction { kOpen, kRead, kWrite };

// A failure that stops a run or a job: the action, the file and the system's reason.
struct RunError {
    FileAction action = FileAction::kOpen;
    platform::FileError file;
};

// "File could not be opened PATH: reason" (read, written): the window's message.
std::string ErrorMessage(const RunError& error);

// "Warning : WHY; NAME is incomplete." for an output that holds only part of its section.
std::string IncompleteDecodeWarning(const std::string& why, const std::string& name);
// "Warning : WHY; NAME holds only part of SOURCE." for an encode that stopped early.
std::string IncompleteEncodeWarning(const std::string& why, const std::string& name,
                                    const std::string& source);

// The line logged after an output's "Created file :" line (alone, for a skipped one) when a
// file that was there had its name `asked`: replaced, kept beside the output `name`, or kept
// and the output dropped. Nothing for kFree.
std::string NameOutcomeLine(NameOutcome outcome, const std::string& name, const std::string& asked);

}  // namespace tavrel
