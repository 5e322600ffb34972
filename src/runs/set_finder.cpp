#include "runs/set_finder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "mail/message_scanner.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "runs/ascii_text.h"
#include "runs/natural_order.h"

namespace tavrel {

namespace {
// The survey's progress counts bytes: a file looked at by its head and tail counts as all of
// its bytes once it is looked at, a mailbox as it is read through, a block at a time.
// The blocks a mailbox is read in.
constexpr std::size_t kMailboxBlock = 1 << 20;

bool SurveyPrefix(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The line at the start of `text`, without its line end.
std::string_view SurveyFirstLine(std::string_view text) {
    return text.substr(0, std::min(text.find('\n'), text.size()));
}

// Whether a text that starts with `head` is a mailbox, as the message scanner takes one: a
// "From " separator line followed by a header field.
bool IsMailboxHead(std::string_view head) {
    if (!SurveyPrefix(head, "From ")) return false;
    const std::size_t end = head.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view second = SurveyFirstLine(head.substr(end + 1));
    if (!second.empty() && second.back() == '\r') second.remove_suffix(1);
    return mail::IsHeaderFieldLine(second);
}

// Whether the head of a message shows a part that becomes a file: a header field of a part
// that names a file, or states a transfer encoding that only files take.
bool HeadShowsAttachment(std::string_view head) {
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = std::min(head.find('\n', at), head.size());
        const std::string_view line = head.substr(at, end - at);
        at = end + 1;
        if (!StartsWithNoCase(line, "content-")) continue;
        const auto holds = [&](std::string_view word) {
            return FindNoCase(line, word) != std::string_view::npos;
        };
        if (holds("filename=") || holds("name=") || holds("attachment") ||
            (StartsWithNoCase(line, "content-transfer-encoding:") &&
             (holds("base64") || holds("uue"))))
            return true;
    }
    return false;
}

// The file name that the first header field in `head` naming one gives (a filename= or
// name= parameter, quoted or not); "" when none does. Encoded names are left as they stand.
std::string AttachmentName(std::string_view head) {
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = std::min(head.find('\n', at), head.size());
        std::string_view line = head.substr(at, end - at);
        at = end + 1;
        if (!StartsWithNoCase(line, "content-") && !StartsWithNoCase(line, "\t") &&
            !StartsWithNoCase(line, " "))
            continue;
        for (const std::string_view key : {"filename=", "name="}) {
            const std::size_t found = FindNoCase(line, key);
            if (found == std::string_view::npos) continue;
            std::string_view value = line.substr(found + key.size());
            if (!value.empty() && value.front() == '"') {
                value.remove_prefix(1);
                value = value.substr(0, std::min(value.find('"'), value.size()));
            } else {
                value = value.substr(0, std::min(value.find_first_of("; \t\r"), value.size()));
            }
            const std::size_t slash = value.find_last_of("/\\");
            if (slash != std::string_view::npos) value.remove_prefix(slash + 1);
            if (!value.empty()) return std::string(value);
        }
    }
    return {};
}

// One candidate: what it carries, and whether it holds something to decode of its own.
struct Candidate {
    PartEvidence evidence;
    bool single = false;
};

Candidate Judge(std::string_view head, std::string_view tail, PartPlace place) {
    Candidate candidate;
    candidate.evidence = EvidenceFromText(head, tail, std::move(place));
    const PartEvidence& evidence = candidate.evidence;
    candidate.single =
        evidence.begin_line || (evidence.ybegin && !evidence.ypart) || HeadShowsAttachment(head);
    // A split message names its file inside its first part, the message it carries.
    if (candidate.evidence.name.empty() &&
        (evidence.source == EvidenceSource::kPartial || (evidence.key.empty() && candidate.single)))
        candidate.evidence.name = AttachmentName(head);
    return candidate;
}

// Reads up to `size` bytes into `out` (fewer at the end of the file).
platform::Result<void> SurveyReadUpTo(platform::File& file, std::string& out, std::size_t size) {
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const auto n = file.Read(out.data() + got, size - got);
        if (!n) return n.Error();
        if (*n == 0) break;
        got += *n;
    }
    out.resize(got);
    return {};
}

// The survey under way: its progress, the candidates in the order they were met.
class Survey {
  public:
    Survey(Progress& progress, SetSurvey& result) : m_progress(progress), m_result(result) {}

    // The files `paths` name, folders opened (their regular files, hidden ones and our own
    // temporaries passed over), each file once.
    std::vector<std::string> Expand(const std::vector<std::string>& paths);
    void SetRange(const std::vector<std::string>& files);
    // Looks at one file; false when Cancel was asked for.
    bool Look(const std::string& path);

    std::vector<Candidate> candidates;

  private:
    bool Step(std::int64_t steps);
    bool ScanMailbox(platform::File& file, const std::string& path, std::uint64_t size,
                     std::string& block);

    Progress& m_progress;
    SetSurvey& m_result;
    std::vector<platform::FileIdentity> m_seen;
};

std::uint64_t StepsFor(std::uint64_t size) {
    return size;
}

std::vector<std::string> Survey::Expand(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (!platform::IsFolderPath(path)) {
            files.push_back(path);
            continue;
        }
        auto entries = platform::FolderEntries(path);
        if (!entries) {
            m_result.errors.push_back(RunError{FileAction::kRead, entries.Error()});
            continue;
        }
        std::vector<std::string> found;
        for (const std::string& name : *entries) {
            // Hidden files, our own temporaries among them, are no one's input.
            if (name.empty() || name[0] == '.') continue;
            const std::string full = platform::JoinPath(path, name);
            if (platform::IsRegularPath(full)) found.push_back(full);
        }
        SortNaturally(found);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

void Survey::SetRange(const std::vector<std::string>& files) {
    std::uint64_t steps = 0;
    for (const std::string& file : files) {
        steps += StepsFor(platform::RegularFileSize(file).value_or(0));
    }
    m_progress.SetRange(0, static_cast<std::int64_t>(steps));
    m_progress.SetPos(0);
}

bool Survey::Step(std::int64_t steps) {
    m_progress.StepIt(steps);
    if (!m_progress.IsCancelRequested()) return true;
    m_result.cancelled = true;
    return false;
}

bool Survey::Look(const std::string& path) {
    auto opened = platform::File::OpenRegular(path);
    if (!opened) {
        m_result.errors.push_back(RunError{FileAction::kOpen, opened.Error()});
        return Step(1);
    }
    platform::File& file = *opened;
    const std::uint64_t size = file.Size();
    if (const std::optional<platform::FileIdentity> identity = file.Identity()) {
        // The same file named twice (a folder and a file in it, a link) is looked at once.
        if (std::find(m_seen.begin(), m_seen.end(), *identity) != m_seen.end())
            return Step(static_cast<std::int64_t>(StepsFor(size)));
        m_seen.push_back(*identity);
    }
    ++m_result.files;
    std::string head;
    if (auto read = SurveyReadUpTo(file, head, kEvidenceHead); !read) {
        m_result.errors.push_back(RunError{FileAction::kRead, read.Error()});
        return Step(static_cast<std::int64_t>(StepsFor(size)));
    }
    if (IsMailboxHead(head)) return ScanMailbox(file, path, size, head);
    std::string tail;
    std::string_view tail_view(head);
    if (head.size() == kEvidenceHead && size > head.size()) {
        const std::uint64_t from = size - std::min<std::uint64_t>(size, kEvidenceTail);
        auto read = file.SeekTo(from);
        if (read) read = SurveyReadUpTo(file, tail, kEvidenceTail);
        if (!read) {
            m_result.errors.push_back(RunError{FileAction::kRead, read.Error()});
            return Step(static_cast<std::int64_t>(StepsFor(size)));
        }
        tail_view = tail;
    } else if (tail_view.size() > kEvidenceTail) {
        tail_view = tail_view.substr(tail_view.size() - kEvidenceTail);
    }
    candidates.push_back(Judge(head, tail_view, PartPlace{path, 0, size, 0}));
    return Step(static_cast<std::int64_t>(StepsFor(size)));
}

// A message of a mailbox as the mailbox is read: its first bytes and its last ones, never the
// whole of it.
struct MessageTaker {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::string head;
    std::string tail;  // its last bytes: up to kEvidenceTail, and the blank line after them

    void Take(std::string_view bytes) {
        length += bytes.size();
        if (head.size() < kEvidenceHead)
            head.append(bytes.substr(0, std::min(bytes.size(), kEvidenceHead - head.size())));
        constexpr std::size_t kKeep = kEvidenceTail + 2;
        if (bytes.size() >= kKeep) {
            tail.assign(bytes.substr(bytes.size() - kKeep));
        } else {
            tail.append(bytes);
            if (tail.size() > kKeep) tail.erase(0, tail.size() - kKeep);
        }
    }
    // The message ended at a separator line: the blank line before that line is the
    // separator's.
    void EndAtSeparator() {
        std::size_t blank = 0;
        if (tail.size() >= 2 && tail.compare(tail.size() - 2, 2, "\n\n") == 0) {
            blank = 1;
        } else if (tail.size() >= 4 && tail.compare(tail.size() - 4, 4, "\r\n\r\n") == 0) {
            blank = 2;
        }
        if (blank == 0 || length < blank) return;
        length -= blank;
        tail.resize(tail.size() - blank);
        if (head.size() > length) head.resize(length);
    }
};

bool Survey::ScanMailbox(platform::File& file, const std::string& path, std::uint64_t size,
                         std::string& block) {
    // Every line that starts "From " separates two messages (a "From " of a body is quoted as
    // ">From "); a message starts after its separator line. The file is read from its start
    // again, in blocks; `block` holds what was read of it so far.
    std::optional<MessageTaker> message;
    int number = 0;
    std::uint64_t block_start = 0;  // the offset of block[0] in the file
    std::uint64_t stepped = 0;
    bool line_start = true;
    bool in_separator = false;  // the bytes under way are of a separator line
    std::string carry;
    auto finish = [&](bool at_separator) {
        if (!message) return;
        if (at_separator) message->EndAtSeparator();
        std::string_view tail(message->tail);
        if (tail.size() > kEvidenceTail) tail.remove_prefix(tail.size() - kEvidenceTail);
        candidates.push_back(
            Judge(message->head, tail, PartPlace{path, message->start, message->length, number}));
        ++m_result.messages;
        message.reset();
    };
    for (;;) {
        const std::string_view data(block);
        std::size_t at = 0;
        std::size_t feed_from = 0;  // bytes of the message under way from here on
        std::size_t kept = data.size();
        while (at < data.size()) {
            if (line_start) {
                const std::string_view rest = data.substr(at);
                const bool more = block_start + data.size() < size;
                if (rest.size() < 5 && more && rest.find('\n') == std::string_view::npos) {
                    kept = at;  // too short to tell: read again with the next block
                    break;
                }
                if (SurveyPrefix(rest, "From ")) {
                    if (message) message->Take(data.substr(feed_from, at - feed_from));
                    finish(true);
                    in_separator = true;
                }
            }
            const std::size_t end = data.find('\n', at);
            if (end == std::string_view::npos) {
                at = data.size();
                line_start = false;
                break;
            }
            at = end + 1;
            line_start = true;
            if (in_separator) {
                in_separator = false;
                ++number;
                message.emplace();
                message->start = block_start + at;
                feed_from = at;
            }
        }
        if (message && !in_separator) message->Take(data.substr(feed_from, kept - feed_from));
        carry.assign(data.substr(kept));
        const std::uint64_t done = block_start + kept;
        if (!Step(static_cast<std::int64_t>(done - stepped))) return false;
        stepped = done;
        if (done >= size) break;
        block_start = done;
        std::string next;
        if (auto read = SurveyReadUpTo(file, next, kMailboxBlock); !read) {
            m_result.errors.push_back(RunError{FileAction::kRead, read.Error()});
            message.reset();
            break;
        } else if (next.empty()) {
            break;
        }
        block = carry + next;
    }
    finish(false);
    return Step(static_cast<std::int64_t>(size - std::min(size, stepped)));
}

// Whether the bodies of two candidates (from their body offsets) hold the same bytes.
bool SameBody(const PartEvidence& a, const PartEvidence& b) {
    const std::uint64_t a_length = a.place.length - std::min(a.place.length, a.body_offset);
    const std::uint64_t b_length = b.place.length - std::min(b.place.length, b.body_offset);
    if (a_length != b_length) return false;
    auto first = platform::File::OpenRegular(a.place.path);
    auto second = platform::File::OpenRegular(b.place.path);
    if (!first || !second) return false;
    if (!first->SeekTo(a.place.offset + a.body_offset) ||
        !second->SeekTo(b.place.offset + b.body_offset))
        return false;
    std::string x, y;
    for (std::uint64_t left = a_length; left > 0;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 16));
        if (!SurveyReadUpTo(*first, x, size) || !SurveyReadUpTo(*second, y, size)) return false;
        if (x.size() != size || x != y) return false;
        left -= size;
    }
    return true;
}

FoundSet::Form FormOf(const PartEvidence& evidence) {
    if (evidence.source == EvidenceSource::kPartial) return FoundSet::Form::kPartial;
    if (evidence.ybegin) return FoundSet::Form::kYenc;
    return FoundSet::Form::kClassic;
}

// The name a single makes, as far as its head tells it.
std::string SingleName(const PartEvidence& evidence) {
    if (!evidence.begin_name.empty()) return evidence.begin_name;
    if (evidence.ybegin && !evidence.ybegin->name.empty()) return evidence.ybegin->name;
    if (!evidence.name.empty()) return evidence.name;
    return PlaceName(evidence.place);
}

// The set of the parts that share one key: copies left out, parts that claim one number with
// different contents left out and told, the others in the order their evidence gives.
FoundSet BuildSet(std::vector<PartEvidence> parts) {
    FoundSet set;
    set.form = FormOf(parts.front());
    std::vector<int> disputed;
    std::vector<PartEvidence> kept;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        PartEvidence& part = parts[i];
        bool drop = false;
        if (part.number > 0) {
            for (const PartEvidence& earlier : kept) {
                if (earlier.number != part.number) continue;
                drop = true;
                if (!SameBody(earlier, part)) {
                    set.warnings.push_back(SetPartsDifferWarning(
                        PlaceName(earlier.place), PlaceName(part.place), part.number));
                    disputed.push_back(part.number);
                }
                break;
            }
        }
        if (!drop) kept.push_back(std::move(part));
    }
    // The name the parts give, even when every part that gives it is left out.
    std::string named;
    int stated_total = 0;
    for (const PartEvidence& part : kept) {
        if (named.empty()) named = part.name;
        if (stated_total == 0) stated_total = part.total;
    }
    if (!disputed.empty()) {
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const PartEvidence& part) {
                                      return std::find(disputed.begin(), disputed.end(),
                                                       part.number) != disputed.end();
                                  }),
                   kept.end());
    }
    // The order's findings name what disagreed within a part too.
    const PartOrder order = OrderParts(kept);
    for (const std::string& finding : order.findings) set.warnings.push_back(finding);
    for (const std::size_t index : order.ordered) set.parts.push_back(kept[index]);
    for (const std::size_t index : order.unplaced) {
        // A number past the total is told among the findings.
        if (kept[index].number <= 0)
            set.warnings.push_back(SetPartUnplacedWarning(PlaceName(kept[index].place)));
    }
    set.total = order.total;
    set.missing = order.missing;
    for (const int number : disputed) {
        if (std::find(set.missing.begin(), set.missing.end(), number) == set.missing.end())
            set.missing.push_back(number);
    }
    std::sort(set.missing.begin(), set.missing.end());
    for (const PartEvidence& part : set.parts) {
        if (!part.name.empty()) {
            set.name = part.name;
            break;
        }
    }
    if (set.name.empty()) set.name = named;
    if (set.parts.empty()) set.total = stated_total;
    if (set.name.empty() && !set.parts.empty()) set.name = SingleName(set.parts.front());
    if (set.total == 0 && !set.parts.empty()) {
        // No part states the total: the set ends with the part that ends the file.
        const PartEvidence& last = set.parts.back();
        const bool ends = set.form == FoundSet::Form::kYenc
                              ? last.ypart && last.ybegin && last.ypart->end == last.ybegin->size
                              : last.end_line;
        if (ends && last.number > 0) set.total = last.number;
    }
    return set;
}
}  // namespace

bool FoundSet::Complete() const {
    if (form == Form::kSingle) return !parts.empty();
    return total > 0 && missing.empty() && static_cast<int>(parts.size()) == total;
}

SetSurvey FindSets(const std::vector<std::string>& paths, Progress& progress) {
    SetSurvey result;
    Survey survey(progress, result);
    const std::vector<std::string> files = survey.Expand(paths);
    survey.SetRange(files);
    for (const std::string& file : files) {
        if (!survey.Look(file)) return result;
    }
    // Sets in the order their first part was met; a part with no set of its own that holds
    // something to decode is a single.
    std::map<std::string, std::size_t> by_key;
    std::vector<std::vector<PartEvidence>> groups;
    std::vector<std::optional<PartEvidence>> singles;  // per group: the single it is instead
    for (Candidate& candidate : survey.candidates) {
        PartEvidence& evidence = candidate.evidence;
        if (evidence.key.empty()) {
            if (!candidate.single) continue;
            groups.emplace_back();
            singles.emplace_back(std::move(evidence));
            continue;
        }
        auto [it, fresh] = by_key.try_emplace(evidence.key, groups.size());
        if (fresh) {
            groups.emplace_back();
            singles.emplace_back();
        }
        groups[it->second].push_back(std::move(evidence));
    }
    std::map<std::string, std::string> names;  // a set's name, and the first part of its set
    for (std::size_t i = 0; i < groups.size(); ++i) {
        FoundSet set;
        if (singles[i]) {
            set.form = FoundSet::Form::kSingle;
            set.name = SingleName(*singles[i]);
            set.parts.push_back(std::move(*singles[i]));
        } else {
            set = BuildSet(std::move(groups[i]));
            // A set of one part that holds the whole file (a yEnc text with no range, a
            // section "(1/1)") decodes as Decode decodes it.
            if (set.parts.size() == 1 && set.total <= 1 && set.missing.empty() &&
                set.form != FoundSet::Form::kPartial) {
                const PartEvidence& only = set.parts.front();
                if ((only.ybegin && !only.ypart) || (!only.ybegin && only.begin_line))
                    set.form = FoundSet::Form::kSingle;
            }
        }
        if (!set.parts.empty() && set.form != FoundSet::Form::kSingle) {
            const std::string first = PlaceName(set.parts.front().place);
            auto [it, fresh] = names.try_emplace(set.name, first);
            if (!fresh) set.warnings.push_back(SetNameTakenWarning(set.name, it->second, first));
        }
        if (!set.parts.empty() || !set.missing.empty()) result.sets.push_back(std::move(set));
    }
    return result;
}

std::string SetListLine(const FoundSet& set) {
    std::vector<int> present;
    for (const PartEvidence& part : set.parts) present.push_back(part.number);
    return SetStateLine(set.name, set.Complete(),
                        set.form == FoundSet::Form::kSingle ? std::vector<int>{} : present,
                        set.total, set.missing);
}

}  // namespace tavrel
