/*
 * Builds the English texts that decode, encode and survey runs show: errors, warnings, and reason
 * fragments that are joined into them. Functions whose result starts with texts::kWarning make
 * whole warning lines. The other functions make fragments that begin mid-sentence ("its …", "is
 * …", "it …"), so the reader supplies the subject, such as a file name shown before them. No
 * function keeps state; each builds its result only from its arguments and the constants in
 * texts.h. Numbers are written in decimal, except CRC-32 values, which are written as eight hex
 * digits.
 */
#include "runs/texts.h"

#include <algorithm>

#include "mail/part_header.h"
#include "runs/part_evidence.h"

namespace tavrel {

// Only kRead and kWrite change the lead, so every other action keeps kCouldNotOpen. The
// description of the file is appended directly after the lead.
std::string ErrorMessage(const RunError& error) {
    const char* lead = texts::kCouldNotOpen;
    if (error.action == FileAction::kRead) lead = texts::kCouldNotRead;
    if (error.action == FileAction::kWrite) lead = texts::kCouldNotWrite;
    return lead + error.file.Describe();
}

// For example, why "part 3 is missing" with name "a.zip" gives the warning lead, then "part 3 is
// missing; a.zip is incomplete."
std::string IncompleteDecodeWarning(const std::string& why, const std::string& name) {
    return std::string(texts::kWarning) + why + "; " + name + " is incomplete.";
}

// This is the encode counterpart: the output `name` received only part of `source`, for the reason
// in `why`.
std::string IncompleteEncodeWarning(const std::string& why, const std::string& name,
                                    const std::string& source) {
    return std::string(texts::kWarning) + why + "; " + name + " holds only part of " + source + ".";
}

// Each listed kind returns its own text, so the final return is reached only for a kind value the
// switch does not list. The two charset kinds insert the charset from `detail` in parentheses.
std::string HeaderProblemText(const mail::HeaderProblem& problem) {
    using Kind = mail::HeaderProblem::Kind;
    switch (problem.kind) {
        case Kind::kNoFieldName:
            return "a header line without a field name";
        case Kind::kUnreadableType:
            return "an unreadable content type";
        case Kind::kUnreadableDisposition:
            return "an unreadable content disposition";
        case Kind::kUnreadablePartNumber:
            return "an unreadable part number of a split message";
        case Kind::kUnreadablePartTotal:
            return "an unreadable part total of a split message";
        case Kind::kUnknownCharset:
            return "an unknown charset (" + problem.detail + ") in a file name";
        case Kind::kCharsetDoesNotHold:
            return "a file name that its charset (" + problem.detail + ") does not hold";
    }
    return "an unreadable header";
}

std::string PartHeaderReason(const std::string& problems) {
    return "its header could not be read whole (" + problems + ")";
}

std::string DamagedLineReason(std::uint64_t line_number) {
    return "line " + std::to_string(line_number) +
           " is shorter than its count character says, so it is damaged";
}

// The singular or plural form is chosen for each number on its own. For example, stated 1 and
// decoded 0 give "… 1 byte, but 0 were decoded".
std::string YencSizeReason(const std::string& what, std::uint64_t stated, std::uint64_t decoded) {
    return what + " " + std::to_string(stated) + (stated == 1 ? " byte" : " bytes") + ", but " +
           std::to_string(decoded) + (decoded == 1 ? " was" : " were") + " decoded";
}

namespace {
// Fills eight '0' digits, then writes from the last position back, taking the low four bits and
// shifting right four each step. For example, 0x1A2B becomes "00001a2b", always lower case and
// always eight digits.
std::string Hex8(std::uint32_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}
}  // namespace

std::string YencCrcReason(const std::string& field, std::uint32_t stated, std::uint32_t actual) {
    return "its " + field + " says " + Hex8(stated) + ", but the data decoded has the CRC-32 " +
           Hex8(actual);
}

// `field` and `text` are joined with nothing between them, so any separator has to come with
// `field`.
std::string YencCrcUnreadableReason(const std::string& field, const std::string& text) {
    return "its " + field + text + " can't be read as a CRC-32, so the data can't be checked";
}

std::string YencEndSizeUnreadableReason(const std::string& text) {
    return "its =yend size=" + text + " is not a size";
}

// A zero marks a value as not known: part 0 reads "a part", total 0 drops " of N", and end 0 is
// read as no =ypart range. For example, (2, 5, 1, 100, 500) gives "it holds part 2 of 5 alone
// (bytes 1 to 100 of 500)".
std::string YencPartAloneReason(std::uint64_t part, std::uint64_t total, std::uint64_t begin,
                                std::uint64_t end, std::uint64_t size) {
    std::string text = "it holds ";
    text += part != 0 ? "part " + std::to_string(part) : std::string("a part");
    if (total != 0) text += " of " + std::to_string(total);
    text += " alone";
    if (end != 0) {
        text += " (bytes " + std::to_string(begin) + " to " + std::to_string(end) + " of " +
                std::to_string(size) + ")";
    } else {
        text += " (its =ypart range is missing)";
    }
    return text;
}

// As in YencPartAloneReason, part 0 reads "a part".
std::string YencPartReason(std::uint64_t part, const std::string& why) {
    return (part != 0 ? "part " + std::to_string(part) : std::string("a part")) + ": " + why;
}

// `next` is the byte where the parts before this one end, so the range given fails to continue
// from them.
std::string YencRangeReason(std::uint64_t begin, std::uint64_t end, std::uint64_t next) {
    return "its bytes " + std::to_string(begin) + " to " + std::to_string(end) +
           " do not begin at byte " + std::to_string(next) + ", where the parts before it end";
}

std::string YencForeignPart(const std::string& name, std::uint64_t size,
                            const std::string& file_name, std::uint64_t file_size) {
    return "it is a part of " + name + " (" + std::to_string(size) + " bytes), not of " +
           file_name + " (" + std::to_string(file_size) + " bytes); it was left out";
}

// When `parts_after` is set, the text adds that this part and every later one were left out.
std::string YencMissingRange(std::uint64_t begin, std::uint64_t end, const std::string& name,
                             bool parts_after) {
    return "no part holds bytes " + std::to_string(begin) + " to " + std::to_string(end) + " of " +
           name + (parts_after ? "; this part and those after it were left out" : "");
}

std::string YencOverlap(std::uint64_t part, std::uint64_t begin, std::uint64_t end,
                        const std::string& other) {
    return "its part " + std::to_string(part) + " (bytes " + std::to_string(begin) + " to " +
           std::to_string(end) + ") overlaps " + other + "; it was left out";
}

// Only four faults have their own case; any other falls to the default, where `field` is the
// =ypart range text and `size` is the file's size. Every result ends with "; its section was not
// decoded".
std::string YencHeaderReason(YencFault fault, const std::string& field, std::uint64_t size) {
    std::string why;
    switch (fault) {
        case YencFault::kBadNumber:
            why = "its yEnc header is damaged: " + field + " is not a number it can hold";
            break;
        case YencFault::kNoSize:
            why = "its yEnc header is damaged: it states no " + field;
            break;
        case YencFault::kNoName:
            why = "its =ybegin line names no file (no name=, or one that is empty, . or ..)";
            break;
        case YencFault::kBadPart:
            why = "its yEnc header is damaged: " + field + " names no part of the set";
            break;
        default:
            why = "its =ypart range " + field + " is reversed or lies outside the file's " +
                  std::to_string(size) + " bytes";
            break;
    }
    return why + "; its section was not decoded";
}

// `name` is the file actually written and `asked` is the name that already existed.
std::string KeptBesideWarning(const std::string& name, const std::string& asked,
                              const std::string& why) {
    return std::string(texts::kWarning) + name + " was kept beside the existing " + asked +
           ", which was left as it is: " + why + ".";
}

std::string IncompleteDecodeReason(const std::string& why) {
    return "is incomplete: " + why;
}

std::string IncompleteEncodeReason(const std::string& why, const std::string& source) {
    return "holds only part of " + source + ": " + why;
}

std::string LeftAsItIs(const std::string& asked) {
    return "; the existing " + asked + " was left as it is";
}

// Unlike FurtherSectionsLeftReason, this is a full warning line that names the section left out.
std::string FurtherSectionWarning(const std::string& name, const std::string& output) {
    return std::string(texts::kWarning) + "a further section, " + name +
           ", was not decoded; only the first goes to " + output + ".";
}

std::string SameFileAsReason(const std::string& earlier_path) {
    return "is the same file as " + earlier_path + "; each part is read once";
}

std::string AlsoTheOutputReason(const std::string& shown) {
    return "it is also the output (" + shown + "), which would be written while it is read";
}

std::string FurtherSectionsLeftReason(const std::string& shown) {
    return "holds further sections, which were not decoded; only the first goes to " + shown;
}

std::string NameNotStatedReason(const std::string& why) {
    return "its name can't be stated in a begin line as it stands: " + why;
}

// An empty `input_path` is worded as "an input", so the fragment still reads as a sentence.
std::string OutputOverInputReason(const std::string& input_path, const std::string& output_of) {
    const std::string which = input_path.empty() ? "an input" : "the input " + input_path;
    return "is " + which + " of this command; the output of " + output_of +
           " was not written over it";
}

std::string MadeByThisCommandReason(const std::string& made_from) {
    return "was created from " + made_from + " by this command; it was left as it is";
}

std::string JoinCheckWarning(const std::string& part, const std::string& what) {
    return std::string(texts::kWarning) + part + ": " + what + ".";
}

std::string PartSizeTooLarge(std::int64_t largest_kb) {
    return "The part size is too large; the largest allowed is " + std::to_string(largest_kb) +
           " K.";
}

// kFree gives an empty string, since nothing is to be said, and so does a value the switch does
// not list. The other outcomes describe what happened to the file that was there as `asked`.
std::string NameOutcomeLine(NameOutcome outcome, const std::string& name,
                            const std::string& asked) {
    switch (outcome) {
        case NameOutcome::kFree:
            break;
        case NameOutcome::kReplaced:
            return std::string(texts::kWarning) + "the file that was there as " + asked +
                   " was replaced.";
        case NameOutcome::kKeptBoth:
            return std::string(texts::kWarning) + "the file that was there as " + asked +
                   " was left as it is; the new one is " + name + ".";
        case NameOutcome::kSkipped:
            return std::string(texts::kWarning) + "the file that was there as " + asked +
                   " was left as it is; the new one was skipped.";
    }
    return {};
}

std::string MailboxMessageName(const std::string& path, int message) {
    return path + " (message " + std::to_string(message) + ")";
}

// `taken` is the source whose number is used and `other` is the one that disagrees. For example,
// ("the subject", 2, "its yEnc header", 3) gives "the subject says part 2, its yEnc header part
// 3".
std::string EvidenceNumbersDiffer(const char* taken, int number, const char* other,
                                  int other_number) {
    return std::string(taken) + " says part " + std::to_string(number) + ", " + other + " part " +
           std::to_string(other_number);
}

std::string EvidenceTotalsDiffer(const char* taken, int total, const char* other, int other_total) {
    return std::string(taken) + " says " + std::to_string(total) + " parts, " + other + " " +
           std::to_string(other_total);
}

std::string FirstPartWithoutBeginLine(const char* source) {
    return std::string(source) + " says part 1, but it holds no begin line";
}

std::string BeginLineInLaterPart(const char* source, int number) {
    return std::string("it holds a begin line, but ") + source + " says part " +
           std::to_string(number);
}

std::string SameNumberFinding(const std::string& first, const std::string& second, int number) {
    return first + " and " + second + " both say they are part " + std::to_string(number);
}

std::string TotalsDifferFinding(const std::string& first, int total, const std::string& second,
                                int other_total) {
    return first + " says the set has " + std::to_string(total) + " parts, " + second + " " +
           std::to_string(other_total);
}

std::string PastTotalFinding(const std::string& part, int number, int total) {
    return part + " says it is part " + std::to_string(number) + " of " + std::to_string(total);
}

// The set names are optional; an empty one leaves out its parenthesised name.
std::string OtherSetFinding(const std::string& part, const std::string& set,
                            const std::string& first, const std::string& first_set) {
    std::string text = part + " is a part of another set";
    if (!set.empty()) text += " (" + set + ")";
    text += ", not of the one " + first + " is of";
    if (!first_set.empty()) text += " (" + first_set + ")";
    return text;
}

std::string PartOrderWarning(const std::string& what) {
    return std::string(texts::kWarning) + what + ".";
}

std::string PartEvidenceFinding(const std::string& part, const std::string& what) {
    return part + ": " + what;
}

// `count` chooses "part" or "parts". A total of zero or below is not known and is left out.
std::string MissingPartsLine(const std::string& ranges, std::size_t count, int total) {
    std::string text = (count == 1 ? "part " : "parts ") + ranges;
    if (total > 0) text += " of " + std::to_string(total);
    return text + " missing";
}

std::string SetPartsDifferWarning(const std::string& first, const std::string& second, int number) {
    return first + " and " + second + " both say they are part " + std::to_string(number) +
           ", with different contents; neither was used";
}

std::string SetPartUnplacedWarning(const std::string& part) {
    return part + ": its number in its set is not known; it was left out";
}

std::string SetNameTakenWarning(const std::string& name, const std::string& first,
                                const std::string& second) {
    return "the set of " + second + " makes " + name + ", as the set of " + first + " does";
}

// When `present` is empty, count falls back to 1 for the complete case. The incomplete case says
// "no parts" instead. Present numbers are sorted on a copy before being written as ranges. An
// empty `missing` means the set's end can't be known, and the line says so in place of a missing
// list.
std::string SetStateLine(const std::string& name, bool complete, const std::vector<int>& present,
                         int total, const std::vector<int>& missing) {
    const std::size_t count = present.empty() ? 1 : present.size();
    if (complete) {
        return name + ": complete, " + std::to_string(count) + (count == 1 ? " part" : " parts");
    }
    std::string line = name + ": incomplete, ";
    if (present.empty()) {
        line += "no parts";
    } else {
        std::vector<int> sorted = present;
        std::sort(sorted.begin(), sorted.end());
        line += (sorted.size() == 1 ? "part " : "parts ") + NumberRanges(sorted);
    }
    if (total > 0) line += " of " + std::to_string(total);
    line += missing.empty() ? std::string(" (its last part is not known)")
                            : " (missing " + NumberRanges(missing) + ")";
    return line;
}

// As in SetStateLine, an empty `missing` means the last part is not known.
std::string SetNotCreatedReason(const std::string& missing) {
    return (missing.empty() ? std::string("its last part is not known") : missing) +
           "; it was not created";
}

std::string SetKeptIncompleteReason(const std::string& missing) {
    return (missing.empty() ? std::string("its last part is not known") : missing) +
           "; it was kept as incomplete";
}

// The message count is added only when some mailbox messages were looked at, with singular or
// plural wording for both counts.
std::string NothingFoundInSurvey(std::uint64_t files, std::uint64_t messages) {
    std::string text = "nothing to decode was found in " + std::to_string(files) +
                       (files == 1 ? " file" : " files");
    if (messages > 0) {
        text += " (" + std::to_string(messages) +
                (messages == 1 ? " message of a mailbox)" : " messages of mailboxes)");
    }
    return text;
}

}  // namespace tavrel
