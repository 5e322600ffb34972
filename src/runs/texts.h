// Every text that the runs and the file jobs put in the log or show to the user, and the one
// place where a failure becomes a sentence. Front ends add their own frame (a message box, or
// "tavrel-cli: " on standard error) around these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/yenc_format.h"
#include "platform/file.h"
#include "runs/replace_question.h"

namespace tavrel {
namespace mail {
struct HeaderProblem;
}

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
// The caption of Decode All's survey, which looks through the files for sets.
inline constexpr const char* kSurveyCaption = "Looking through";

// Why a decoded section is incomplete ("Warning : WHY; NAME is incomplete.").
inline constexpr const char* kBeginBeforeEnd = "a begin line came before its end line";
inline constexpr const char* kBase64EndedInGroup = "the base64 text ended inside a group";
inline constexpr const char* kNotBase64Character =
    "a character that is not base64 ended the section";
inline constexpr const char* kDecodingCancelled = "decoding was cancelled";
inline constexpr const char* kTextNotReadToEnd = "the text could not be read to its end";
inline constexpr const char* kTextEndedBeforeEnd = "the text ended before its end line";
// Why a part of a message that becomes a file is incomplete.
inline constexpr const char* kPartCutShort =
    "the message ended before the closing boundary of its part";
inline constexpr const char* kPartNotBase64 =
    "its base64 text holds characters that are not base64, which were passed over";
// Why a section is incomplete when a part of a message that becomes a file comes before its end.
inline constexpr const char* kPartBeforeEnd = "a part of the message came before its end line";
// Why a yEnc section is incomplete.
inline constexpr const char* kTextEndedBeforeYend = "the text ended before its =yend line";
inline constexpr const char* kArticleEndedBeforeYend =
    "the news article ended before the section's =yend line";
inline constexpr const char* kYbeginBeforeYend = "a =ybegin line came before its =yend line";
inline constexpr const char* kYendWithoutSize = "its =yend line states no size";
// How a yEnc section that has no name is named where it is refused (before its line number).
inline constexpr const char* kYencSectionAtLine = "the yEnc section at line ";
// What a join of yEnc parts says of a part it can't place.
inline constexpr const char* kYencPartWithoutRange =
    "it is a yEnc part without a =ypart range, so it can't be placed; it was left out";
inline constexpr const char* kNotAYencPart = "it holds no yEnc part; it was left out";
// Why a section's begin line was refused (after the name it states).
inline constexpr const char* kNamesNoFile =
    "names no file (it ends in a folder, or is . or ..); its section was not decoded";
// Why a join's outputs were kept beside the files that have their names.
inline constexpr const char* kJoinAmiss = "the join's checks found its parts amiss";
inline constexpr const char* kJoinNotDecodedToEnd = "the join was not decoded to its end";

// Why an encode stopped before its text was whole (kFileShrank is also a decode's reason to fail
// when its text file was cut short).
inline constexpr const char* kEncodingCancelled = "encoding was cancelled";
inline constexpr const char* kFileShrank = "the file became shorter while it was read";
inline constexpr const char* kFileNotReadToEnd = "the file could not be read to its end";
inline constexpr const char* kFileGrew = "the file became longer while it was read";
// Why an input can't be encoded as yEnc, whose first line states the file's size.
inline constexpr const char* kYencNeedsSize =
    "yEnc states the size in its first line, and this input's size is not known before it is read "
    "(it is not a regular file)";
// Why an encode's parts were kept beside the files that have their names.
inline constexpr const char* kSetNotWhole = "the encoding stopped before the set was whole";

// What went wrong with a part of a join, after its name.
inline constexpr const char* kPartReplaced =
    "it was replaced by another file while the join was read";
inline constexpr const char* kPartGrew = "it became longer while it was read";
inline constexpr const char* kPartShrank = "it became shorter while it was read";
inline constexpr const char* kPartGivenTwice = "is given twice; each part is read once";

// What a join's checks saw in a part, after its name.
inline constexpr const char* kBodyBeforeBegin =
    "body lines before the begin line; the parts may be out of order";
inline constexpr const char* kBodyWithoutBegin =
    "body lines but no begin line; the first part may be missing";
inline constexpr const char* kBodyAfterShortLine =
    "body lines after a short body line; a part may be missing or out of order";
inline constexpr const char* kNoFormatLine =
    "no begin, body or end line; it may not be one of the parts";
inline constexpr const char* kBodyAfterEnd =
    "body lines after the end line; the parts may be out of order";

// Why an input is refused, after its name.
inline constexpr const char* kNoFolderOfItsOwn =
    "has no folder of its own to write beside; name an output folder or an output";
inline constexpr const char* kNameHoldsLineBreak =
    "its name holds a line break, which no begin line can carry";
// What fell short with an input, after its name.
inline constexpr const char* kCancelledBeforeDone = "was cancelled before it was done";
inline constexpr const char* kNothingDecoded = "is not in uuencode format; nothing was decoded";
// How the output named standard output is shown.
inline constexpr const char* kStandardOutput = "standard output";

// Why a part size is refused.
inline constexpr const char* kPartSizeNegative = "The part size can't be negative.";
inline constexpr const char* kPartSizeNotANumber =
    "not a number of kilobytes (decimal digits only)";
// Where a part's number came from, as the clauses about its evidence name it.
inline constexpr const char* kEvidenceOfYenc = "its =ybegin line";
inline constexpr const char* kEvidenceOfPartial = "its message/partial header";
inline constexpr const char* kEvidenceOfSubject = "its Subject";
inline constexpr const char* kEvidenceOfName = "its name";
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

// "line N is shorter than its count character says, so it is damaged": why a section whose
// line lost characters is incomplete.
std::string DamagedLineReason(std::uint64_t line_number);
// What of a part's header could not be read: "an unknown charset (X) in a file name", ...
std::string HeaderProblemText(const mail::HeaderProblem& problem);
// Why a part of a message is incomplete when its header could not be read whole: `problems`,
// what could not be read ("an unknown charset ...").
std::string PartHeaderReason(const std::string& problems);

// Why a yEnc section is incomplete: "WHAT N bytes, but M were decoded", where `what` says
// which header stated N ("its =yend line states").
std::string YencSizeReason(const std::string& what, std::uint64_t stated, std::uint64_t decoded);
// The same for a CRC-32 field ("=yend pcrc32=") that is not the data's, or can't be read.
std::string YencCrcReason(const std::string& field, std::uint32_t stated, std::uint32_t actual);
std::string YencCrcUnreadableReason(const std::string& field, const std::string& text);
// A =yend size= that is not a number.
std::string YencEndSizeUnreadableReason(const std::string& text);
// A part of a multipart post decoded alone: "it holds part N of T alone (bytes B to E of S)";
// an unknown number or total (0) is left out, a missing range (end 0) said.
std::string YencPartAloneReason(std::uint64_t part, std::uint64_t total, std::uint64_t begin,
                                std::uint64_t end, std::uint64_t size);
// What a part of a join of yEnc parts showed amiss: "part N: WHY" (N 0: unknown).
std::string YencPartReason(std::uint64_t part, const std::string& why);
// A part of a join whose range does not begin where the parts before it ended.
std::string YencRangeReason(std::uint64_t begin, std::uint64_t end, std::uint64_t next);
// What a join of yEnc parts found in its parts, for the warning of one part: another file's
// part, a part with no range, a range no part holds, ranges that overlap.
std::string YencForeignPart(const std::string& name, std::uint64_t size,
                            const std::string& file_name, std::uint64_t file_size);
std::string YencMissingRange(std::uint64_t begin, std::uint64_t end, const std::string& name,
                             bool parts_after);
std::string YencOverlap(std::uint64_t part, std::uint64_t begin, std::uint64_t end,
                        const std::string& other);

// Why a yEnc section was refused for its header (after the name it states): `what` is the
// keyword line's fault, `field` the field at fault as written, `size` the =ybegin size.
std::string YencHeaderReason(YencFault fault, const std::string& field, std::uint64_t size);

// "Warning : NAME was kept beside the existing ASKED, which was left as it is: WHY."
std::string KeptBesideWarning(const std::string& name, const std::string& asked,
                              const std::string& why);

// The reason an incomplete output gives the host, "is incomplete: WHY" for a decode and
// "holds only part of SOURCE: WHY" for an encode.
std::string IncompleteDecodeReason(const std::string& why);
std::string IncompleteEncodeReason(const std::string& why, const std::string& source);

// The ending of an incomplete output's warning (without its full stop) and reason when it was
// kept beside the file that has its name `asked`: "; the existing ASKED was left as it is".
std::string LeftAsItIs(const std::string& asked);

// "Warning : a further section, NAME, was not decoded; only the first goes to OUTPUT."
std::string FurtherSectionWarning(const std::string& name, const std::string& output);

// Why a part of a join is refused when it is the same file as an earlier one.
std::string SameFileAsReason(const std::string& earlier_path);

// Why an input is refused when it is also the output, shown as `shown`.
std::string AlsoTheOutputReason(const std::string& shown);
// Why an input's further sections were left: only the first goes to the output `shown`.
std::string FurtherSectionsLeftReason(const std::string& shown);
// Why an input's name can't go into a begin line as it stands (`why`: NameNotKeptReason).
std::string NameNotStatedReason(const std::string& why);
// Why an output was not written over a file: it is an input of the command (`input_path`, or
// empty when it is named as the output is) while `output_of` was encoded or decoded.
std::string OutputOverInputReason(const std::string& input_path, const std::string& output_of);
// Why an output was not written over a file that the command made from `made_from`.
std::string MadeByThisCommandReason(const std::string& made_from);

// "Warning : PART: WHAT." for what a join's checks saw in a part.
std::string JoinCheckWarning(const std::string& part, const std::string& what);

// How a part is named when it is a message of a mailbox: "PATH (message N)".
std::string MailboxMessageName(const std::string& path, int message);

// What a part's evidence disagreed on (the first source is the one taken):
// "its =ybegin line says part 4, its Subject part 3"
std::string EvidenceNumbersDiffer(const char* taken, int number, const char* other,
                                  int other_number);
// "its =ybegin line says 8 parts, its Subject 7"
std::string EvidenceTotalsDiffer(const char* taken, int total, const char* other, int other_total);
// "its Subject says part 1, but it holds no begin line"
std::string FirstPartWithoutBeginLine(const char* source);
// "it holds a begin line, but its Subject says part 3"
std::string BeginLineInLaterPart(const char* source, int number);
// What the order of a set's parts found, naming the parts:
// "A and B both say they are part 3"
std::string SameNumberFinding(const std::string& first, const std::string& second, int number);
// "A says the set has 7 parts, B 8"
std::string TotalsDifferFinding(const std::string& first, int total, const std::string& second,
                                int other_total);
// "A says it is part 9 of 7"
std::string PastTotalFinding(const std::string& part, int number, int total);
// "A is a part of another set (b.jpg), not of the one B is of (a.jpg)"; a set without a name
// goes without its parentheses.
std::string OtherSetFinding(const std::string& part, const std::string& set,
                            const std::string& first, const std::string& first_set);
// "Warning : WHAT." for what putting parts in order found, or the parts it found missing.
std::string PartOrderWarning(const std::string& what);
// "A: WHAT"
std::string PartEvidenceFinding(const std::string& part, const std::string& what);
// "part 4 of 7 missing", "parts 4, 6-7 of 9 missing", "part 4 missing" (total unknown).
std::string MissingPartsLine(const std::string& ranges, std::size_t count, int total);
// Decode All's survey. What it found amiss in a set, as clauses that name the parts:
// "FIRST and SECOND both say they are part N, with different contents; neither was used".
std::string SetPartsDifferWarning(const std::string& first, const std::string& second, int number);
// "PART: its number in its set is not known; it was left out".
std::string SetPartUnplacedWarning(const std::string& part);
// "the set of SECOND makes NAME, as the set of FIRST does".
std::string SetNameTakenWarning(const std::string& name, const std::string& first,
                                const std::string& second);
// The line that lists a set: "NAME: complete, N parts", "NAME: incomplete, parts 1-3, 5 of 6
// (missing 4)"; `present` are the numbers of the parts there ({} for a single).
std::string SetStateLine(const std::string& name, bool complete, const std::vector<int>& present,
                         int total, const std::vector<int>& missing);
// Why a set was not decoded, or was kept as it is: "parts 4, 6 of 9 are missing; it was not
// created", "...; it was kept as incomplete". `missing` says which ("" when its last part is
// not known).
std::string SetNotCreatedReason(const std::string& missing);
std::string SetKeptIncompleteReason(const std::string& missing);
// What Decode All looked at when it found nothing to decode: "nothing to decode was found in
// N files (M messages of mailboxes)".
std::string NothingFoundInSurvey(std::uint64_t files, std::uint64_t messages);

// "The part size is too large; the largest allowed is MAX K."
std::string PartSizeTooLarge(std::int64_t largest_kb);

// The line logged after an output's "Created file :" line (alone, for a skipped one) when a
// file that was there had its name `asked`: replaced, kept beside the output `name`, or kept
// and the output dropped. Nothing for kFree.
std::string NameOutcomeLine(NameOutcome outcome, const std::string& name, const std::string& asked);

}  // namespace tavrel
