#include "runs/yenc_join.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "platform/file.h"
#include "runs/texts.h"

namespace tavrel {

namespace {
// How far into a part its =ybegin line is looked for (news headers come first).
constexpr std::size_t kHeadBytes = 256 * 1024;

// The line that starts at `at` in `text`, without its line end.
std::string_view LineAt(std::string_view text, std::size_t at) {
    const std::size_t end = text.find_first_of("\r\n", at);
    return text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
}

// Where the line after the one at `at` starts (text.size() when there is none).
std::size_t NextLine(std::string_view text, std::size_t at) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return text.size();
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    return end + 1;
}
}  // namespace

YencPartHead ReadYencPartHead(const std::string& path) {
    YencPartHead head;
    if (!platform::IsRegularPath(path)) return head;
    platform::Result<platform::File> file = platform::File::OpenRead(path);
    if (!file) return head;
    std::string text(kHeadBytes, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const platform::Result<std::size_t> n = file->Read(text.data() + got, text.size() - got);
        if (!n || *n == 0) break;
        got += *n;
    }
    text.resize(got);
    for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
        head.begin = ReadYencBegin(LineAt(text, at));
        if (!head.begin) continue;
        const std::size_t next = NextLine(text, at);
        if (next < text.size()) head.part = ReadYencPart(LineAt(text, next), head.begin->size);
        break;
    }
    return head;
}

namespace {
// A file as its parts name it: the name and the size.
using YencFileKey = std::pair<std::string, std::uint64_t>;

// A part that can be placed: its index among the parts given, its range and its number.
struct PlacedPart {
    std::size_t index;
    std::uint64_t begin, end, number;
};

// The file that most sound heads name (the first named on a tie), if any head is sound.
std::optional<YencFileKey> MostNamedFile(const std::vector<YencPartHead>& heads) {
    std::map<YencFileKey, std::size_t> counts;
    std::optional<YencFileKey> file;
    std::size_t most = 0;
    for (const YencPartHead& head : heads) {
        if (!head.begin || head.begin->fault != YencFault::kNone) continue;
        const YencFileKey key(head.begin->name, head.begin->size);
        if (++counts[key] > most) {
            most = counts[key];
            file = key;
        }
    }
    return file;
}

// Why the part of `head` can't be placed in `file`, or nothing when it can.
std::optional<std::string> YencPartUnplaceable(const YencPartHead& head,
                                               const std::optional<YencFileKey>& file) {
    if (!head.begin) return std::string(texts::kNotAYencPart);
    const YencBegin& begin = *head.begin;
    if (begin.fault != YencFault::kNone)
        return YencHeaderReason(begin.fault, begin.field, begin.size);
    if (YencFileKey(begin.name, begin.size) != *file)
        return YencForeignPart(begin.name, begin.size, file->first, file->second);
    if (head.part && head.part->fault != YencFault::kNone)
        return YencHeaderReason(head.part->fault, head.part->field, begin.size);
    if (!head.part && begin.part && !(begin.total && *begin.total == 1))
        return std::string(texts::kYencPartWithoutRange);
    return std::nullopt;
}
}  // namespace

YencJoinPlan PlanYencJoin(const std::vector<YencPartHead>& heads,
                          const std::vector<std::string>& names) {
    YencJoinPlan plan;
    const std::optional<YencFileKey> file = MostNamedFile(heads);
    std::vector<PlacedPart> placed;
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const YencPartHead& head = heads[i];
        if (std::optional<std::string> why = YencPartUnplaceable(head, file)) {
            plan.findings.push_back({i, std::move(*why)});
            continue;
        }
        const std::uint64_t first = head.part ? head.part->begin : 1;
        const std::uint64_t last = head.part ? head.part->end : head.begin->size;
        placed.push_back({i, first, last, head.begin->part.value_or(0)});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedPart& a, const PlacedPart& b) { return a.begin < b.begin; });
    // In range order from the first byte: an overlap is left out, a gap ends the file.
    std::uint64_t next = 1;
    std::optional<std::size_t> previous;
    for (const PlacedPart& part : placed) {
        if (part.begin < next) {
            plan.findings.push_back(
                {part.index, YencOverlap(part.number, part.begin, part.end, names[*previous])});
            continue;
        }
        if (part.begin > next) {
            plan.findings.push_back(
                {part.index, YencMissingRange(next, part.begin - 1, file->first, true)});
            return plan;
        }
        plan.order.push_back(part.index);
        previous = part.index;
        next = part.end + 1;
    }
    if (file && next - 1 < file->second && previous) {
        plan.findings.push_back(
            {*previous, YencMissingRange(next, file->second, file->first, false)});
    }
    return plan;
}

}  // namespace tavrel
