#include "runs/part_evidence.h"

#include <algorithm>
#include <map>
#include <utility>

#include "codec/base64_codec.h"
#include "codec/uu_format.h"
#include "mail/message_scanner.h"
#include "mail/part_header.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "runs/ascii_text.h"
#include "runs/natural_order.h"
#include "runs/texts.h"

namespace tavrel {

std::string PlaceName(const PartPlace& place) {
    return place.message > 0 ? MailboxMessageName(place.path, place.message) : place.path;
}

namespace {

// One line of a text read in part: its text without the line end, where it starts, where the
// next starts, and whether a line end closed it (the last line read may be cut short).
struct EvidenceLine {
    std::string_view text;
    std::size_t at = 0;
    std::size_t next = 0;
    bool closed = false;
};

EvidenceLine EvidenceLineAt(std::string_view text, std::size_t at) {
    // A plain loop: a search for either of two characters calls memchr at every byte.
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    if (end == text.size()) return {text.substr(at), at, text.size(), false};
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    return {text.substr(at, end - at), at, next, true};
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A run of digits read as a part's number or total: its value, or -1 when it is longer than
// any such number is (kMostParts and above).
long long DigitRunValue(std::string_view digits) {
    if (digits.size() > 7) return -1;
    long long value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

// A number and total that a Subject states, where it stands, and how plainly it is one:
// "(n/m)" most, then "[n/m]", then "n/m" and "n of m".
struct SubjectPair {
    std::size_t from = 0, to = 0;
    long long number = 0, total = 0;
    int rank = 0;
};

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

std::size_t DigitsEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && IsAsciiDigit(text[at])) ++at;
    return at;
}

// The pair whose first number starts at `at`, if one does.
std::optional<SubjectPair> SubjectPairAt(std::string_view subject, std::size_t at) {
    const std::size_t number_end = DigitsEnd(subject, at);
    std::size_t k = SkipSpaces(subject, number_end);
    bool slash = false;
    if (k < subject.size() && subject[k] == '/') {
        slash = true;
        k = SkipSpaces(subject, k + 1);
    } else if (k > number_end && StartsWithNoCase(subject.substr(k), "of") &&
               k + 2 < subject.size() && (subject[k + 2] == ' ' || subject[k + 2] == '\t')) {
        k = SkipSpaces(subject, k + 2);
    } else {
        return std::nullopt;
    }
    const std::size_t total_end = DigitsEnd(subject, k);
    if (total_end == k) return std::nullopt;
    // Not a date or a path ("2024/12/05"), nor a number run into a word ("3/7th").
    if (total_end < subject.size() &&
        (IsAsciiAlnum(subject[total_end]) || subject[total_end] == '/'))
        return std::nullopt;
    if (at > 0 && subject[at - 1] == '/') return std::nullopt;
    SubjectPair pair;
    pair.number = DigitRunValue(subject.substr(at, number_end - at));
    pair.total = DigitRunValue(subject.substr(k, total_end - k));
    pair.from = at;
    pair.to = total_end;
    if (slash) {
        std::size_t before = at;
        while (before > 0 && (subject[before - 1] == ' ' || subject[before - 1] == '\t')) --before;
        const std::size_t after = SkipSpaces(subject, total_end);
        if (before > 0 && after < subject.size()) {
            const char open = subject[before - 1], close = subject[after];
            if ((open == '(' && close == ')') || (open == '[' && close == ']')) {
                pair.rank = open == '(' ? 2 : 1;
                pair.from = before - 1;
                pair.to = after + 1;
            }
        }
    }
    // A bare pair whose number is past its total is no part's number ("10/3").
    if (pair.rank == 0 && pair.number > pair.total) return std::nullopt;
    if (!slash) {
        // "part 3 of 7": the word goes with the pair.
        std::size_t before = at;
        while (before > 0 && (subject[before - 1] == ' ' || subject[before - 1] == '\t')) --before;
        if (before >= 4 && StartsWithNoCase(subject.substr(before - 4), "part"))
            pair.from = before - 4;
    }
    return pair;
}

// The file name nearest to [from, to) in `subject`: a quoted name first, else a word with an
// extension ("photo.jpg", "set.part01.rar", "file.r00"), its punctuation taken off.
std::string SubjectFileName(std::string_view subject, std::size_t from, std::size_t to) {
    const std::size_t open = subject.find('"');
    if (open != std::string_view::npos) {
        const std::size_t close = subject.find('"', open + 1);
        if (close != std::string_view::npos && close > open + 1) {
            const std::string_view quoted = TrimBlanks(subject.substr(open + 1, close - open - 1));
            if (!quoted.empty()) return std::string(KeptName(quoted));
        }
    }
    std::string best;
    std::size_t best_distance = std::string_view::npos;
    std::size_t at = 0;
    while (at < subject.size()) {
        at = SkipSpaces(subject, at);
        std::size_t end = at;
        while (end < subject.size() && subject[end] != ' ' && subject[end] != '\t') ++end;
        if (end > at && (end <= from || at >= to)) {
            std::string_view word = subject.substr(at, end - at);
            constexpr std::string_view kPunctuation = "\"'()[]<>{},;:-";
            while (!word.empty() && kPunctuation.find(word.front()) != std::string_view::npos)
                word.remove_prefix(1);
            while (!word.empty() &&
                   (kPunctuation.find(word.back()) != std::string_view::npos || word.back() == '.'))
                word.remove_suffix(1);
            const std::size_t dot = word.find_last_of('.');
            const bool has_letter = std::any_of(word.begin(), word.end(), [](char c) {
                return IsAsciiAlnum(c) && !IsAsciiDigit(c);
            });
            const bool named = dot != std::string_view::npos && dot > 0 &&
                               word.size() - dot - 1 >= 1 && word.size() - dot - 1 <= 6 &&
                               std::all_of(word.begin() + static_cast<std::ptrdiff_t>(dot) + 1,
                                           word.end(), IsAsciiAlnum) &&
                               has_letter;
            const std::size_t distance = end <= from ? from - end : at - to;
            if (named && distance < best_distance) {
                best = std::string(KeptName(word));
                best_distance = distance;
            }
        }
        at = end;
    }
    return best;
}

// Blanks collapsed to one, none at the ends.
std::string CollapsedBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::optional<SubjectNumber> ReadSubjectNumber(std::string_view subject) {
    subject = TrimBlanks(subject);
    if (StartsWithNoCase(subject, "re:") || StartsWithNoCase(subject, "re[")) return std::nullopt;
    std::optional<SubjectPair> best;
    for (std::size_t at = 0; at < subject.size();) {
        if (!IsAsciiDigit(subject[at]) || (at > 0 && IsAsciiAlnum(subject[at - 1]))) {
            ++at;
            continue;
        }
        const std::optional<SubjectPair> pair = SubjectPairAt(subject, at);
        if (pair && pair->number >= 0 && pair->total >= 0 && (!best || pair->rank >= best->rank))
            best = pair;
        at = DigitsEnd(subject, at);
    }
    if (!best || best->number <= 0 || best->total <= 0) return std::nullopt;
    SubjectNumber found;
    found.number = static_cast<int>(best->number);
    found.total = static_cast<int>(best->total);
    found.name = SubjectFileName(subject, best->from, best->to);
    found.rest = CollapsedBlanks(std::string(subject.substr(0, best->from)) + " " +
                                 std::string(subject.substr(best->to)));
    return found;
}

namespace {

// A number that a source gives a part, with the set it puts the part in.
struct Claim {
    EvidenceSource source = EvidenceSource::kNone;
    int number = 0;
    int total = 0;
    std::string key;
};

const char* SourceWords(EvidenceSource source) {
    switch (source) {
        case EvidenceSource::kYenc:
            return texts::kEvidenceOfYenc;
        case EvidenceSource::kPartial:
            return texts::kEvidenceOfPartial;
        case EvidenceSource::kSubject:
            return texts::kEvidenceOfSubject;
        default:
            return texts::kEvidenceOfName;
    }
}

int PartCountOf(std::optional<std::uint64_t> value) {
    if (!value || *value > static_cast<std::uint64_t>(kMostParts)) return 0;
    return static_cast<int>(*value);
}

int PartCountOf(int value) {
    return value > 0 && value <= kMostParts ? value : 0;
}

// A name of the form Encode Multipart gives parts, digits of any width, or a split's name
// whose extension is its number (data.001): the folder, stem and extension it shares with the
// set's other parts, its number and the digits' width.
struct NumberedName {
    std::string family;
    int number = 0;
    std::size_t width = 0;
};

std::optional<NumberedName> ReadNumberedName(const std::string& path) {
    const std::string name = platform::FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string extension = name.substr(dot);
    // The parts of a split named by their number alone: data.001, data.002, ...
    const std::size_t number_width = extension.size() - 1;
    if (dot > 0 && number_width >= 3 &&
        std::all_of(extension.begin() + 1, extension.end(), IsAsciiDigit)) {
        const int number = PartCountOf(static_cast<int>(DigitRunValue(extension.substr(1))));
        if (number == 0) return std::nullopt;
        return NumberedName{"n\n" + platform::FolderOf(path) + "\n" + name.substr(0, dot) + "\n.",
                            number, number_width};
    }
    std::transform(extension.begin(), extension.end(), extension.begin(), LowerAsciiChar);
    if (extension != ".uue" && extension != ".yenc") return std::nullopt;
    std::size_t digits = dot;
    while (digits > 0 && IsAsciiDigit(name[digits - 1])) --digits;
    const std::size_t width = dot - digits;
    if (width == 0) return std::nullopt;
    const int number = PartCountOf(static_cast<int>(DigitRunValue(name.substr(digits, width))));
    if (number == 0) return std::nullopt;
    return NumberedName{
        "n\n" + platform::FolderOf(path) + "\n" + name.substr(0, digits) + "\n" + extension, number,
        width};
}

// The claim of a numbered name: photo01.uue, photo001.yenc (Encode Multipart's, digits as
// wide as the set's last number, at least two), data.001.
std::optional<Claim> NumberedNameClaim(const std::string& path) {
    const std::optional<NumberedName> name = ReadNumberedName(path);
    if (!name || name->width < 2) return std::nullopt;
    Claim claim;
    claim.source = EvidenceSource::kNumberedName;
    claim.number = name->number;
    claim.key = name->family + "\n" + std::to_string(name->width);
    return claim;
}

// Where the header block of a text starts and ends, and where its body starts; an empty block
// for a text that starts with none.
struct HeadLayout {
    std::string_view block;
    std::size_t body = 0;     // where the body's lines are looked through from
    bool has_header = false;  // a header block (and so a body offset) was found
};

HeadLayout ReadHeadLayout(std::string_view head, bool head_whole) {
    HeadLayout layout;
    std::size_t pos = 0;
    const EvidenceLine first = EvidenceLineAt(head, 0);
    if (first.closed && (first.text.starts_with("From ") || mail::IsStatusLine(first.text)) &&
        mail::IsHeaderFieldLine(EvidenceLineAt(head, first.next).text)) {
        pos = first.next;  // a mailbox's separator line, a saved article's status line
    }
    if (!mail::IsHeaderFieldLine(EvidenceLineAt(head, pos).text)) return layout;
    // A header block is field lines (and their folded lines) up to a blank line, or to the end
    // of the text or of what was read. A line of any other kind before that makes the text's
    // first lines body lines (a classic body line may hold a colon): no header block.
    const std::size_t start = pos;
    while (pos < head.size()) {
        const EvidenceLine line = EvidenceLineAt(head, pos);
        if (!line.closed && !head_whole) break;
        if (line.text.empty()) {
            layout.block = head.substr(start, line.at - start);
            layout.body = line.next;
            layout.has_header = true;
            return layout;
        }
        const bool field = mail::IsHeaderFieldLine(line.text) || line.text.front() == ' ' ||
                           line.text.front() == '\t';
        if (!field) return HeadLayout{};
        pos = line.next;
    }
    // The block goes on to the end of the text (its body is empty), or past what was read
    // (where its body starts is not known).
    layout.block = head.substr(start);
    layout.body = head.size();
    layout.has_header = head_whole;
    return layout;
}

// The first section start in the body: a =ybegin line (and its =ypart) or a begin line.
void ReadSectionStart(std::string_view head, std::size_t from, bool head_whole,
                      PartEvidence& evidence) {
    for (std::size_t at = from; at < head.size();) {
        const EvidenceLine line = EvidenceLineAt(head, at);
        if (!line.closed && !head_whole) return;
        if (line.text.starts_with("=ybegin")) {
            if (std::optional<YencBegin> begin = ReadYencBegin(line.text)) {
                evidence.ybegin = std::move(begin);
                const EvidenceLine next = EvidenceLineAt(head, line.next);
                if (next.closed || head_whole)
                    evidence.ypart = ReadYencPart(next.text, evidence.ybegin->size);
                return;
            }
        } else if (line.text.starts_with("begin")) {
            if (std::optional<BeginLine> begin = ReadBeginLine(TrimBlanks(line.text))) {
                evidence.begin_line = true;
                evidence.begin_name = begin->name;
                return;
            }
        }
        at = line.next;
    }
}

// The end lines in the tail: =yend, "end", "====". The tail's first line is passed over when
// the tail may start inside a line.
void ReadSectionEnd(std::string_view tail, PartEvidence& evidence) {
    std::size_t at = 0;
    if (tail.size() >= kEvidenceTail) at = EvidenceLineAt(tail, 0).next;
    while (at < tail.size()) {
        const EvidenceLine line = EvidenceLineAt(tail, at);
        const std::string_view text = TrimBlanks(line.text);
        if (text.starts_with("=yend") && ReadYencEnd(text)) evidence.yend = true;
        if (text == "end" || IsBase64EndLine(text)) evidence.end_line = true;
        at = line.next;
    }
}

}  // namespace

PartEvidence EvidenceFromText(std::string_view head, std::string_view tail, PartPlace place) {
    PartEvidence evidence;
    evidence.place = std::move(place);
    const bool head_whole = head.size() < kEvidenceHead;
    const HeadLayout layout = ReadHeadLayout(head, head_whole);
    if (layout.has_header) evidence.body_offset = layout.body;
    ReadSectionStart(head, layout.body, head_whole, evidence);
    ReadSectionEnd(tail, evidence);

    // The claims, strongest first.
    std::vector<Claim> claims;
    if (evidence.ybegin && (evidence.ybegin->fault == YencFault::kNone ||
                            (evidence.ybegin->fault == YencFault::kBadPart &&
                             evidence.ybegin->part.value_or(0) > 0))) {
        const YencBegin& begin = *evidence.ybegin;
        Claim claim;
        claim.source = EvidenceSource::kYenc;
        claim.number = PartCountOf(begin.part);
        claim.total = PartCountOf(begin.total);
        if (!begin.part && !evidence.ypart) claim.number = claim.total = 1;  // a whole file
        claim.key = "y\n" + begin.name + "\n" + std::to_string(begin.size);
        claims.push_back(std::move(claim));
    }
    std::optional<SubjectNumber> subject;
    if (!layout.block.empty()) {
        if (mail::HeaderFieldValue(layout.block, "Content-Type")) {
            const mail::PartHeader header = mail::ParseHeaderBlock(layout.block);
            if (header.type == "message" && header.subtype == "partial" &&
                !header.partial_id.empty()) {
                Claim claim;
                claim.source = EvidenceSource::kPartial;
                claim.number = PartCountOf(header.partial_number);
                claim.total = PartCountOf(header.partial_total);
                claim.key = "p\n" + header.partial_id;
                claims.push_back(std::move(claim));
            }
        }
        if (const std::optional<std::string> field =
                mail::HeaderFieldValue(layout.block, "Subject"))
            subject = ReadSubjectNumber(mail::DecodeHeaderWords(*field));
        if (subject) {
            Claim claim;
            claim.source = EvidenceSource::kSubject;
            claim.number = subject->number;
            claim.total = subject->total;
            claim.key = "s\n" + (subject->name.empty() ? subject->rest : subject->name) + "\n" +
                        std::to_string(subject->total);
            claims.push_back(std::move(claim));
        }
    }
    // A file that holds a whole section is no numbered part, whatever its name.
    const bool whole_section =
        (evidence.begin_line && evidence.end_line) || (evidence.ybegin && !evidence.ybegin->part);
    if (evidence.place.message == 0 && !whole_section) {
        if (std::optional<Claim> claim = NumberedNameClaim(evidence.place.path))
            claims.push_back(std::move(*claim));
    }

    if (evidence.ybegin && evidence.ybegin->fault == YencFault::kNone)
        evidence.name = evidence.ybegin->name;
    else if (evidence.begin_line && IsUsableName(evidence.begin_name))
        evidence.name = evidence.begin_name;
    else if (subject)
        evidence.name = subject->name;
    if (claims.empty()) return evidence;

    const auto taken_at = std::find_if(claims.begin(), claims.end(),
                                       [](const Claim& claim) { return claim.number > 0; });
    const Claim& taken = taken_at != claims.end() ? *taken_at : claims.front();
    evidence.source = taken.source;
    evidence.number = taken.number;
    evidence.total = taken.total;
    evidence.key = taken.key;
    for (const Claim& other : claims) {
        if (&other == &taken) continue;
        if (other.number > 0 && taken.number > 0 && other.number != taken.number) {
            evidence.disagreements.push_back(EvidenceNumbersDiffer(
                SourceWords(taken.source), taken.number, SourceWords(other.source), other.number));
        }
        if (other.total > 0 && taken.total > 0 && other.total != taken.total) {
            evidence.disagreements.push_back(EvidenceTotalsDiffer(
                SourceWords(taken.source), taken.total, SourceWords(other.source), other.total));
        }
    }
    // A classic set's first part holds its begin line, and no later part does.
    const bool classic = !evidence.ybegin && (taken.source == EvidenceSource::kSubject ||
                                              taken.source == EvidenceSource::kNumberedName);
    if (classic && taken.number == 1 && !evidence.begin_line)
        evidence.disagreements.push_back(FirstPartWithoutBeginLine(SourceWords(taken.source)));
    if (classic && taken.number > 1 && evidence.begin_line)
        evidence.disagreements.push_back(
            BeginLineInLaterPart(SourceWords(taken.source), taken.number));
    return evidence;
}

platform::Result<PartEvidence> ReadPartEvidence(const PartPlace& place) {
    platform::Result<platform::File> file = platform::File::OpenRegular(place.path);
    if (!file) return file.Error();
    PartPlace at = place;
    if (at.message == 0 && at.length == 0) at.length = file->Size();
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(at.length, kEvidenceHead)),
                     '\0');
    platform::Result<std::size_t> got = file->ReadAt(head.data(), head.size(), at.offset);
    if (!got) return got.Error();
    head.resize(*got);
    if (at.length <= kEvidenceHead) return EvidenceFromText(head, head, std::move(at));
    std::string tail(kEvidenceTail, '\0');
    got = file->ReadAt(tail.data(), tail.size(), at.offset + at.length - kEvidenceTail);
    if (!got) return got.Error();
    tail.resize(*got);
    return EvidenceFromText(head, tail, std::move(at));
}

namespace {
// The name by which parts are put in natural order: the file's name, then the message's number.
bool PlaceLess(const PartPlace& a, const PartPlace& b) {
    const std::string name_a = platform::FileNameOf(a.path), name_b = platform::FileNameOf(b.path);
    if (NaturalLess(name_a, name_b)) return true;
    if (NaturalLess(name_b, name_a)) return false;
    return a.message < b.message;
}
}  // namespace

namespace {
// Numbered names whose digits differ in width among the files of one folder, stem and
// extension (photo1.uue ... photo12.uue) are another writer's, not Encode Multipart's: their
// numbers are no evidence, and their names' natural order is left to place them.
std::vector<PartEvidence> WithoutForeignNumberedNames(const std::vector<PartEvidence>& given) {
    std::vector<PartEvidence> parts = given;
    std::map<std::string, std::size_t> widths;  // of each family: its width, or 0 when mixed
    std::vector<std::optional<NumberedName>> names;
    for (const PartEvidence& part : parts) {
        names.push_back(part.place.message == 0 ? ReadNumberedName(part.place.path) : std::nullopt);
        if (!names.back()) continue;
        const auto [at, added] = widths.emplace(names.back()->family, names.back()->width);
        if (!added && at->second != names.back()->width) at->second = 0;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        PartEvidence& part = parts[i];
        if (part.source != EvidenceSource::kNumberedName || widths[names[i]->family] != 0) continue;
        part.source = EvidenceSource::kNone;
        part.number = part.total = 0;
        part.key.clear();
        std::erase_if(part.disagreements, [](const std::string& clause) {
            return clause.find(texts::kEvidenceOfName) != std::string::npos;
        });
    }
    return parts;
}
}  // namespace

PartOrder OrderParts(const std::vector<PartEvidence>& given) {
    const std::vector<PartEvidence> parts = WithoutForeignNumberedNames(given);
    PartOrder order;
    std::vector<std::string> names;
    names.reserve(parts.size());
    for (const PartEvidence& part : parts) names.push_back(PlaceName(part.place));

    // The set is the one most parts name (the first met on a tie).
    std::map<std::string, std::size_t> counts;
    std::string key;
    std::size_t most = 0;
    for (const PartEvidence& part : parts) {
        if (part.key.empty()) continue;
        if (++counts[part.key] > most) {
            most = counts[part.key];
            key = part.key;
        }
    }
    std::optional<std::size_t> first_of_set;
    std::string set_name;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].key != key || key.empty()) continue;
        if (!first_of_set) first_of_set = i;
        if (set_name.empty()) set_name = parts[i].name;
    }

    // The set's total: the one most of its parts state (the first met on a tie).
    std::map<int, std::size_t> totals;
    std::size_t most_total = 0;
    std::optional<std::size_t> total_from;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (key.empty() || parts[i].key != key || parts[i].total <= 0) continue;
        if (++totals[parts[i].total] > most_total) {
            most_total = totals[parts[i].total];
            order.total = parts[i].total;
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!key.empty() && parts[i].key == key && parts[i].total == order.total)
            if (!total_from) total_from = i;
    }

    std::vector<std::size_t> numbered, loose;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PartEvidence& part = parts[i];
        for (const std::string& what : part.disagreements)
            order.findings.push_back(PartEvidenceFinding(names[i], what));
        if (part.key.empty()) {
            loose.push_back(i);
            continue;
        }
        if (part.key != key) {
            order.findings.push_back(
                OtherSetFinding(names[i], part.name, names[*first_of_set], set_name));
            order.unplaced.push_back(i);
            continue;
        }
        if (part.total > 0 && part.total != order.total) {
            order.findings.push_back(
                TotalsDifferFinding(names[*total_from], order.total, names[i], part.total));
        }
        if (part.number <= 0) {
            order.unplaced.push_back(i);
        } else if (order.total > 0 && part.number > order.total) {
            order.findings.push_back(PastTotalFinding(names[i], part.number, order.total));
            order.unplaced.push_back(i);
        } else {
            numbered.push_back(i);
        }
    }
    std::stable_sort(numbered.begin(), numbered.end(), [&](std::size_t a, std::size_t b) {
        if (parts[a].number != parts[b].number) return parts[a].number < parts[b].number;
        return PlaceLess(parts[a].place, parts[b].place);
    });
    std::vector<std::pair<int, std::size_t>> placed;  // number, index
    for (const std::size_t i : numbered) {
        if (!placed.empty() && placed.back().first == parts[i].number) {
            order.findings.push_back(
                SameNumberFinding(names[placed.back().second], names[i], parts[i].number));
            order.unplaced.push_back(i);
            continue;
        }
        placed.emplace_back(parts[i].number, i);
    }

    // A part without a number is placed first (it holds the begin line) or last (the end line)
    // only when it alone can be, that place is free, and it names no other file.
    const auto is_placed = [&](int number) {
        return std::any_of(placed.begin(), placed.end(),
                           [number](const auto& entry) { return entry.first == number; });
    };
    const auto loose_with = [&](bool begin, bool end) {
        std::vector<std::size_t> found;
        for (const std::size_t i : loose) {
            const PartEvidence& part = parts[i];
            if (!part.ybegin && part.begin_line == begin && part.end_line == end &&
                (!begin || set_name.empty() || part.begin_name == set_name))
                found.push_back(i);
        }
        return found;
    };
    std::vector<std::size_t> place_loose;
    const std::vector<std::size_t> firsts = loose_with(true, false);
    const std::vector<std::size_t> lasts = loose_with(false, true);
    if (firsts.size() == 1 && !is_placed(1)) {
        placed.emplace(placed.begin(), 1, firsts.front());
        place_loose.push_back(firsts.front());
    }
    if (lasts.size() == 1 && order.total > 1 && !is_placed(order.total)) {
        placed.emplace_back(order.total, lasts.front());
        place_loose.push_back(lasts.front());
    }
    for (const std::size_t i : loose)
        if (std::find(place_loose.begin(), place_loose.end(), i) == place_loose.end())
            order.unplaced.push_back(i);

    for (const auto& [number, i] : placed) order.ordered.push_back(i);
    std::stable_sort(
        order.unplaced.begin(), order.unplaced.end(),
        [&](std::size_t a, std::size_t b) { return PlaceLess(parts[a].place, parts[b].place); });

    const int highest = order.total > 0 ? order.total : (placed.empty() ? 0 : placed.back().first);
    for (int number = 1, next = 0; number <= highest; ++number) {
        while (next < static_cast<int>(placed.size()) && placed[next].first < number) ++next;
        if (next < static_cast<int>(placed.size()) && placed[next].first == number) continue;
        order.missing.push_back(number);
    }
    return order;
}

std::vector<PartEvidence> ReadEvidenceOfFiles(const std::vector<std::string>& paths,
                                              bool dash_is_stdin) {
    std::vector<PartEvidence> parts;
    parts.reserve(paths.size());
    for (const std::string& path : paths) {
        if (!(dash_is_stdin && path == "-")) {
            if (platform::Result<PartEvidence> evidence = ReadPartEvidence({path})) {
                parts.push_back(std::move(*evidence));
                continue;
            }
        }
        parts.emplace_back().place.path = path;
    }
    return parts;
}

std::vector<std::string> PathsInOrder(const std::vector<std::string>& paths,
                                      const PartOrder& order) {
    std::vector<std::string> ordered;
    ordered.reserve(paths.size());
    for (const std::size_t i : order.ordered) ordered.push_back(paths[i]);
    for (const std::size_t i : order.unplaced) ordered.push_back(paths[i]);
    return ordered;
}

std::string NumberRanges(const std::vector<int>& numbers) {
    std::vector<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string text;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(sorted[i]);
        if (j > i) text += "-" + std::to_string(sorted[j]);
        i = j + 1;
    }
    return text;
}

std::string MissingPartsText(const std::vector<int>& missing, int total) {
    if (missing.empty()) return "";
    return MissingPartsLine(NumberRanges(missing), missing.size(), total);
}

}  // namespace tavrel
