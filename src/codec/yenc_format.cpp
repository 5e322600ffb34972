/*
 * Parses the yEnc keyword lines (=ybegin, =ypart, =yend) into header structs. Where a line is its
 * keyword's but holds a bad field, it reports the first fault with the field's text rather than
 * failing. ReadFields checks the keyword, then passes each blank-separated key=value item from
 * FieldReader to a lambda that sorts the fields; name= takes the rest of the line. TakeNumber
 * keeps the first value of a repeated number field and records only the header's first fault. The
 * begin and part readers return nothing only when the line is not theirs (or =ybegin lacks size=);
 * =yend keeps raw texts and parse results without faults.
 */
#include "codec/yenc_format.h"

#include <limits>

#include "codec/uu_format.h"

namespace tavrel {

namespace {

bool IsYencBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsYencBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsYencBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The fields of a keyword line after its keyword, one at a time.
class FieldReader {
  public:
    explicit FieldReader(std::string_view rest) : m_rest(rest) {}

    // The next field's key and value; false at the end. A field without '=' has an empty key.
    // The value of name= is the rest of the line.
    bool Next(std::string_view& key, std::string_view& value) {
        while (!m_rest.empty() && IsYencBlank(m_rest.front())) m_rest.remove_prefix(1);
        if (m_rest.empty()) return false;
        // An item ends at the first blank: from "part=1 total=3" it yields key "part" and value
        // "1", leaving " total=3" for the next call.
        std::size_t end = 0;
        while (end < m_rest.size() && !IsYencBlank(m_rest[end])) ++end;
        const std::string_view item = m_rest.substr(0, end);
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            key = {};
            value = item;
        } else {
            key = item.substr(0, eq);
            value = item.substr(eq + 1);
        }
        // The key can only be "name" when an '=' was found, so eq + 1 is in range; the value keeps
        // inner blanks, so "name=a b.bin" gives "a b.bin", and reading stops there.
        if (key == "name") {
            value = TrimBlanks(m_rest.substr(eq + 1));
            m_rest = {};
            return true;
        }
        m_rest.remove_prefix(end);
        return true;
    }

  private:
    std::string_view m_rest;
};

// A number field: decimal digits alone, no larger than a signed 64-bit value.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // This is value * 10 + digit <= kLargest rearranged so it cannot overflow;
        // 9223372036854775807 passes, and one more digit or 9223372036854775808 fails.
        if (value > (kLargest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The rest of a line after `keyword` and a blank (or the line's end), if it starts so.
std::optional<std::string_view> AfterKeyword(std::string_view line, std::string_view keyword) {
    // On a line shorter than the keyword, substr gives the shorter text, which compares unequal.
    if (line.substr(0, keyword.size()) != keyword) return std::nullopt;
    const std::string_view rest = line.substr(keyword.size());
    // Rejects "=ybeginx"; a bare "=ybegin" gives an empty rest and no fields.
    if (!rest.empty() && !IsYencBlank(rest.front())) return std::nullopt;
    return rest;
}

// Hands each field of a keyword line to `take(key, value)`; false when the line is not the
// keyword's.
template <typename Take>
bool ReadFields(std::string_view line, std::string_view keyword, Take take) {
    const auto rest = AfterKeyword(line, keyword);
    if (!rest) return false;
    FieldReader fields(*rest);
    std::string_view key, value;
    while (fields.Next(key, value)) take(key, value);
    return true;
}

// Reads a number field into `slot`; on a bad value records the fault, once.
template <typename Header>
void TakeNumber(Header& header, std::string_view key, std::string_view value,
                std::optional<std::uint64_t>& slot) {
    if (slot) return;  // the first of a repeated field counts
    slot = ParseNumber(value);
    // The fault already set wins, so the field text names the first bad number only.
    if (!slot && header.fault == YencFault::kNone) {
        header.fault = YencFault::kBadNumber;
        header.field = std::string(key) + "=" + std::string(value);
    }
}

}  // namespace

bool IsYencBeginLine(std::string_view line) {
    return ReadYencBegin(line).has_value();
}

std::optional<YencBegin> ReadYencBegin(std::string_view line) {
    YencBegin begin;
    // line= is parsed so that a bad value is reported, but it is not kept.
    std::optional<std::uint64_t> size, unused_line;
    bool named = false, sized = false;
    const bool read =
        ReadFields(line, "=ybegin", [&](std::string_view key, std::string_view value) {
            if (key == "part") {
                TakeNumber(begin, key, value, begin.part);
            } else if (key == "total") {
                TakeNumber(begin, key, value, begin.total);
            } else if (key == "line") {
                TakeNumber(begin, key, value, unused_line);
            } else if (key == "size") {
                sized = true;
                TakeNumber(begin, key, value, size);
            } else if (key == "name") {
                named = true;
                begin.stated = std::string(value);
                begin.name = std::string(KeptName(value));
            }
        });
    // Every writer states the size: a line without it is no header.
    if (!read || !sized) return std::nullopt;
    // A bad number returns before size is copied, so begin.size stays as default-constructed.
    if (begin.fault != YencFault::kNone) return begin;
    // sized is set and no fault was recorded, so TakeNumber parsed size and *size holds a value.
    begin.size = *size;
    // The kept form of the name is checked, while the fault reports the stated text.
    if (!named || !IsUsableName(begin.name)) {
        begin.fault = YencFault::kNoName;
        begin.field = "name=" + begin.stated;
        return begin;
    }
    // A missing part or total is allowed; only a zero, or a part above its total, is a fault.
    if ((begin.part && *begin.part == 0) || (begin.total && *begin.total == 0) ||
        (begin.part && begin.total && *begin.part > *begin.total)) {
        begin.fault = YencFault::kBadPart;
        // A missing number prints as empty, e.g. "part=3 total=".
        begin.field = "part=" + (begin.part ? std::to_string(*begin.part) : std::string()) +
                      " total=" + (begin.total ? std::to_string(*begin.total) : std::string());
    }
    return begin;
}

std::optional<YencPart> ReadYencPart(std::string_view line, std::uint64_t size) {
    YencPart part;
    std::optional<std::uint64_t> first, last;
    const bool read = ReadFields(line, "=ypart", [&](std::string_view key, std::string_view value) {
        if (key == "begin") TakeNumber(part, key, value, first);
        if (key == "end") TakeNumber(part, key, value, last);
    });
    if (!read) return std::nullopt;
    if (part.fault != YencFault::kNone) return part;
    // When both are missing, begin= is the one reported.
    if (!first || !last) {
        part.fault = YencFault::kNoSize;
        part.field = !first ? "begin=" : "end=";
        return part;
    }
    part.begin = *first;
    part.end = *last;
    // begin counts from 1 and end is inclusive, bounded by the file's size: with size 100, begin=1
    // end=100 passes and end=101 fails.
    if (part.begin == 0 || part.end < part.begin || part.end > size) {
        part.fault = YencFault::kBadRange;
        part.field = "begin=" + std::to_string(part.begin) + " end=" + std::to_string(part.end);
    }
    return part;
}

std::optional<std::uint32_t> ParseYencCrc(std::string_view text) {
    text = TrimBlanks(text);
    // More than 16 hex digits cannot fit in 64 bits.
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = (value << 4) | digit;
    }
    // E.g. "ffffffff12345678": high is 0xffffffff and ones, for 8 extra digits, is 0xffffffff, so
    // the value is 0x12345678; "ff12345678" gives high 0xff against ones 0xff.
    if (text.size() > 8) {
        // Only a 64-bit print of a 32-bit value: its high digits all 0 or all f.
        const std::uint64_t high = value >> 32;
        const std::uint64_t ones = (std::uint64_t{1} << (4 * (text.size() - 8))) - 1;
        if (high != 0 && high != ones) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<YencEnd> ReadYencEnd(std::string_view line) {
    YencEnd end;
    bool sized = false;
    const bool read = ReadFields(line, "=yend", [&](std::string_view key, std::string_view value) {
        // A repeated size is ignored after the first, even when the first fails to parse; a bad
        // number leaves size empty with its text kept, and no fault is set.
        if (key == "size" && !sized) {
            sized = true;
            end.size_text = std::string(value);
            end.size = ParseNumber(value);
        } else if (key == "part" && !end.part) {
            end.part = ParseNumber(value);
        } else if ((key == "pcrc32" && !end.pcrc32.present) ||
                   (key == "crc32" && !end.crc32.present)) {
            // Both CRC keys share this branch, which picks the slot by the key.
            YencCrc& crc = key == "pcrc32" ? end.pcrc32 : end.crc32;
            crc.present = true;
            crc.text = std::string(value);
            crc.value = ParseYencCrc(value);
        }
    });
    if (!read) return std::nullopt;
    return end;
}

}  // namespace tavrel
