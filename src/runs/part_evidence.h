// What a candidate part says of its place in a set, read from its first and last bytes only:
// a yEnc =ybegin line (part, total, name, size) and its =ypart range, a message/partial header
// (id, number, total), a Subject that numbers it ("photo.jpg (3/7)", "[3/7]", "3 of 7"), a
// name numbered as Encode Multipart numbers its parts (photo01.uue), and the begin and end
// lines of a classic set's first and last parts. The parts of a set are then put in order by
// it, and what is missing or disagrees is named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/yenc_format.h"
#include "platform/result.h"

namespace tavrel {

// Where a candidate part lies: a whole file, or one message of a mailbox.
struct PartPlace {
    std::string path;
    std::uint64_t offset = 0;  // of the message's first byte, after its "From " line
    std::uint64_t length = 0;  // its bytes; a whole file's size when it was looked at
    int message = 0;           // the message's number in its mailbox, from 1; 0: a whole file
};
// How the log names a part: its path, or "PATH (message N)".
std::string PlaceName(const PartPlace& place);

// Where a part's number came from, strongest first.
enum class EvidenceSource { kNone, kYenc, kPartial, kSubject, kNumberedName };

struct PartEvidence {
    PartPlace place;
    EvidenceSource source = EvidenceSource::kNone;
    int number = 0;    // from 1; 0: unknown
    int total = 0;     // 0: unknown
    std::string name;  // the file the set makes, as this part names it ("" when it does not)
    // Parts with equal non-empty keys belong to one set: built from the strongest source
    // (yEnc name and size; message/partial id; Subject name and total; a numbered name's
    // folder, stem and extension, as Encode Multipart writes them: photo01.uue ...).
    std::string key;
    std::optional<YencBegin> ybegin;  // the first =ybegin line in the head, and its =ypart
    std::optional<YencPart> ypart;
    bool yend = false;              // a =yend line in the tail
    bool begin_line = false;        // a begin line (classic, xx or base64) in the head
    std::string begin_name;         // the name it states
    bool end_line = false;          // an end line ("end", "====") in the tail
    std::uint64_t body_offset = 0;  // where the body starts after the part's header block
                                    // (and a news status line), from place.offset; 0: none
    // What the evidence disagreed on, as clauses ("its Subject says part 3, its =ybegin line
    // part 4"); the strongest source was taken.
    std::vector<std::string> disagreements;
};

// At most this much is read from a part's start, and from its end.
inline constexpr std::size_t kEvidenceHead = 64 * 1024;
inline constexpr std::size_t kEvidenceTail = 4 * 1024;
// Part numbers and totals above this are taken for noise, not for a part's place.
inline constexpr int kMostParts = 1000000;

// The evidence of a text whose first bytes are `head` and last bytes `tail` (they overlap, or
// are the same, for a short text). Pure: no I/O; used for files and for mailbox messages.
PartEvidence EvidenceFromText(std::string_view head, std::string_view tail, PartPlace place);
// Reads the head and tail at `place` (regular files only, opened without blocking). A place of
// length 0 in a whole file is the whole file; its length is set to the file's size.
platform::Result<PartEvidence> ReadPartEvidence(const PartPlace& place);

// The number and total a Subject gives a part, and the file it names; nothing for a Subject
// that numbers nothing, numbers part 0 (a set's description), or is a reply ("Re: ...").
struct SubjectNumber {
    int number = 0;
    int total = 0;
    std::string name;  // the file name next to the number; "" when none is seen
    std::string rest;  // the Subject without its number, blanks collapsed (a set's name)
};
std::optional<SubjectNumber> ReadSubjectNumber(std::string_view subject);

// The parts put in order by their evidence.
struct PartOrder {
    std::vector<std::size_t> ordered;   // indexes of the parts placed by number, in order
    std::vector<std::size_t> unplaced;  // the others, in natural order of their names
    int total = 0;                      // 0: unknown
    std::vector<int> missing;           // numbers from 1 to the total (or the highest seen)
    std::vector<std::string> findings;  // what disagreed, naming the files: one number
                                        // claimed by two parts, totals that differ, a number
                                        // past the total, parts of different sets
};
PartOrder OrderParts(const std::vector<PartEvidence>& parts);
// The evidence of each file of `paths`, in their order: a file that can't be read has none but
// its place, and so has "-" when `dash_is_stdin` (it stands for standard input then).
std::vector<PartEvidence> ReadEvidenceOfFiles(const std::vector<std::string>& paths,
                                              bool dash_is_stdin = false);
// `paths` as the order puts them: the parts placed by number, then the others. `parts` are
// the evidence of `paths`, index for index.
std::vector<std::string> PathsInOrder(const std::vector<std::string>& paths,
                                      const PartOrder& order);
// "1-3, 5" for {1,2,3,5}.
std::string NumberRanges(const std::vector<int>& numbers);
// "part 4 of 7 missing", "parts 4, 6-7 of 9 missing"; "" when none is.
std::string MissingPartsText(const std::vector<int>& missing, int total);

}  // namespace tavrel
