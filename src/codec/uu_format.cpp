#include "codec/uu_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tavrel {

namespace {

char EncodeSix(unsigned value) {
    const unsigned c = (value & 0x3F) + 32;
    return static_cast<char>(c == 32 ? 96 : c);
}

int SignedValue(char c) {
    unsigned code = static_cast<unsigned char>(c);
    if (code == 96) code = 32;
    return static_cast<int>(static_cast<std::int8_t>(static_cast<std::uint8_t>(code - 32)));
}

// The blanks between the fields of a begin line.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

constexpr std::string_view kUuencodeKeyword = "begin";
constexpr std::string_view kBase64Keyword = "begin-base64";

// The kind named by the keyword at the start of `line`, and where the keyword ends; the
// keyword must be followed by a blank.
std::optional<BeginLine::Kind> KeywordKind(std::string_view line, std::size_t& end) {
    for (const auto& [keyword, kind] : {std::pair{kUuencodeKeyword, BeginLine::Kind::kUuencode},
                                        std::pair{kBase64Keyword, BeginLine::Kind::kBase64}}) {
        if (line.size() > keyword.size() && line.substr(0, keyword.size()) == keyword &&
            IsBlank(line[keyword.size()])) {
            end = keyword.size();
            return kind;
        }
    }
    return std::nullopt;
}

// The group arithmetic, for DecodeGroup and for the groups of a body line.
inline void DecodeQuad(const char in[4], unsigned char out[3]) {
    const int t0 = SignedValue(in[0]);
    const int t1 = SignedValue(in[1]);
    const int t2 = SignedValue(in[2]);
    const int t3 = SignedValue(in[3]);
    // Left shifts of negative values are done on unsigned to stay defined; the low bits
    // are the same as the signed arithmetic gives. Right shifts are arithmetic.
    out[0] = static_cast<unsigned char>((static_cast<unsigned>(t0) << 2) |
                                        static_cast<unsigned>(t1 >> 4));
    out[1] = static_cast<unsigned char>((static_cast<unsigned>(t1) << 4) |
                                        static_cast<unsigned>(t2 >> 2));
    out[2] =
        static_cast<unsigned char>((static_cast<unsigned>(t2) << 6) | static_cast<unsigned>(t3));
}

}  // namespace

void EncodeGroup(const unsigned char in[3], char out[4]) {
    out[0] = EncodeSix(in[0] >> 2);
    out[1] = EncodeSix(((in[0] << 4) & 0x30) | (in[1] >> 4));
    out[2] = EncodeSix(((in[1] << 2) & 0x3C) | (in[2] >> 6));
    out[3] = EncodeSix(in[2] & 0x3F);
}

void DecodeGroup(const char in[4], unsigned char out[3]) {
    DecodeQuad(in, out);
}

std::size_t EncodeBodyLine(const unsigned char* block, std::size_t n, char* out) {
    out[0] = static_cast<char>(n + 32);
    std::size_t pos = 1;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, pos += 4) EncodeGroup(block + i, out + pos);
    if (i < n) {
        unsigned char last[3] = {0, 0, 0};
        std::memcpy(last, block + i, n - i);
        EncodeGroup(last, out + pos);
        pos += 4;
    }
    out[pos++] = '\n';
    return pos;
}

std::string_view LineText(std::string_view piece) {
    const auto nul = piece.find('\0');
    return nul == std::string_view::npos ? piece : piece.substr(0, nul);
}

namespace {
// A drive letter and a colon at the start of a name.
bool HasDrive(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return name.size() >= 2 && letter(name[0]) && name[1] == ':';
}

// A name plainly of Windows: a drive at its start, a leading backslash, or a path relative to
// a Windows folder (".\\" or "..\\" at its start).
bool IsWindowsPath(std::string_view name) {
    return HasDrive(name) || name.substr(0, 1) == "\\" || name.substr(0, 2) == ".\\" ||
           name.substr(0, 3) == "..\\";
}

}  // namespace

std::string_view KeptName(std::string_view name) {
    if (IsWindowsPath(name)) {
        if (HasDrive(name)) name.remove_prefix(2);
        const auto cut = name.find_last_of("\\/");
        return cut == std::string_view::npos ? name : name.substr(cut + 1);
    }
    const auto cut = name.find_last_of('/');
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::optional<BeginLine> ReadBeginLine(std::string_view line) {
    std::size_t pos = 0;
    const auto kind = KeywordKind(line, pos);
    if (!kind) return std::nullopt;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    const std::size_t mode_start = pos;
    unsigned mode = 0;
    for (; pos < line.size() && IsOctalDigit(line[pos]); ++pos)
        mode = ((mode << 3) | static_cast<unsigned>(line[pos] - '0')) & 07777u;
    // The mode is digits only and ends at a blank; the name follows more blanks.
    if (pos == mode_start || pos == line.size() || !IsBlank(line[pos])) return std::nullopt;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::size_t end = line.size();
    while (end > pos && IsBlank(line[end - 1])) --end;
    const std::string_view stated = line.substr(pos, end - pos);
    if (stated.empty()) return std::nullopt;  // no name: not of the form
    return BeginLine{*kind, mode, std::string(KeptName(stated)), std::string(stated)};
}

bool IsUsableName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

std::optional<BeginLine> ParseBeginLine(std::string_view line) {
    auto begin = ReadBeginLine(line);
    if (!begin || !IsUsableName(begin->name)) return std::nullopt;
    return begin;
}

const char* NameNotKeptReason(std::string_view name) {
    if (!IsUsableName(name)) return "it can't name a file";
    if (IsBlank(name.front()) || IsBlank(name.back())) {
        return "it begins or ends with a blank, which a begin line does not keep";
    }
    if (IsWindowsPath(name)) {
        return "it reads as a Windows path (a drive such as C: or a leading backslash), whose "
               "folders a decode drops";
    }
    if (name.find('/') != std::string_view::npos) return "it holds a '/', which names a folder";
    return nullptr;
}

std::optional<BeginLine::Kind> BeginLineKind(std::string_view start) {
    std::size_t pos = 0;
    const auto kind = KeywordKind(start, pos);
    if (!kind) return std::nullopt;
    while (pos < start.size() && IsBlank(start[pos])) ++pos;
    while (pos < start.size() && IsOctalDigit(start[pos])) ++pos;
    // Past the digits (the blanks before them were all taken) comes the blank before the name,
    // or `start` ends; anything else, and a missing mode, is not of the form.
    if (pos < start.size() && !IsBlank(start[pos])) return std::nullopt;
    return kind;
}

bool IsBeginLine(std::string_view line) {
    return BeginLineKind(line) == BeginLine::Kind::kUuencode;
}

std::optional<std::string> BeginLineName(std::string_view line) {
    auto begin = ParseBeginLine(line);
    if (!begin || begin->kind != BeginLine::Kind::kUuencode) return std::nullopt;
    return std::move(begin->name);
}

bool IsEndMarker(std::string_view line) {
    return line.size() == 1 && line[0] == '`';
}

bool IsFullBodyLine(std::string_view line) {
    if (line.size() != kBodyLineBytes - 1 || line[0] != 'M') return false;
    return std::all_of(line.begin() + 1, line.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code >= 0x20 && code <= 0x60;
    });
}

int BodyLineCount(std::string_view line) {
    if (line.empty()) return -1;
    const int n = static_cast<int>(static_cast<std::int8_t>(line[0])) - 32;
    if (n < 0) return -1;
    const std::size_t groups = (static_cast<std::size_t>(n) + 2) / 3;
    return groups == line.size() / 4 ? n : -1;
}

int ShortBodyLineCount(std::string_view line) {
    if (line.empty()) return -1;
    for (const char c : line) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code > 0x60) return -1;
    }
    const int n = static_cast<unsigned char>(line[0]) - 32;
    if (n < 1 || n > 60) return -1;
    const std::size_t groups = (static_cast<std::size_t>(n) + 2) / 3;
    return line.size() / 4 < groups ? n : -1;
}

int DecodeBodyLine(std::string_view line, unsigned char* out) {
    const int n = BodyLineCount(line);
    if (n <= 0) return n < 0 ? -1 : 0;
    const std::size_t groups = (static_cast<std::size_t>(n) + 2) / 3;
    // Every group has its four characters on the line but perhaps the last (a line one
    // character short), which takes the code 0 for each character past the end.
    const std::size_t whole = std::min(groups, (line.size() - 1) / 4);
    std::size_t g = 0;
    for (; g < whole; ++g) DecodeQuad(line.data() + 1 + 4 * g, out + 3 * g);
    for (; g < groups; ++g) {
        char quad[4];
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = 1 + 4 * g + k;
            quad[k] = at < line.size() ? line[at] : '\0';
        }
        DecodeQuad(quad, out + 3 * g);
    }
    return n;
}

namespace {

// The classic character of each xx character's value (0 as the grave accent), and 0 for every
// character outside the xx alphabet: an xx line becomes the classic line of the same bytes.
constexpr std::array<char, 256> XxToClassicTable() {
    std::array<char, 256> table{};
    for (std::size_t value = 0; value < kXxAlphabet.size(); ++value) {
        table[static_cast<unsigned char>(kXxAlphabet[value])] =
            static_cast<char>(value == 0 ? '`' : 32 + value);
    }
    return table;
}
constexpr std::array<char, 256> kXxToClassic = XxToClassicTable();

// The longest line that passes XxBodyLineCount: a count of 63 asks for 21 groups, and the
// test allows three characters more.
constexpr std::size_t kLongestXxLine = 1 + 4 * 21 + 3;

}  // namespace

int XxBodyLineCount(std::string_view line) {
    if (line.empty() || line.size() > kLongestXxLine) return -1;
    for (const char c : line) {
        if (kXxToClassic[static_cast<unsigned char>(c)] == 0) return -1;
    }
    const int n = kXxToClassic[static_cast<unsigned char>(line[0])] == '`'
                      ? 0
                      : kXxToClassic[static_cast<unsigned char>(line[0])] - 32;
    const std::size_t groups = (static_cast<std::size_t>(n) + 2) / 3;
    return groups == line.size() / 4 ? n : -1;
}

int DecodeXxBodyLine(std::string_view line, unsigned char* out) {
    if (XxBodyLineCount(line) < 0) return -1;
    char classic[kLongestXxLine];
    for (std::size_t i = 0; i < line.size(); ++i)
        classic[i] = kXxToClassic[static_cast<unsigned char>(line[i])];
    // A count of 0 reads as the grave accent, whose classic count is 64: the line holds no
    // bytes.
    if (classic[0] == '`') return 0;
    return DecodeBodyLine(std::string_view(classic, line.size()), out);
}

bool IsFullXxBodyLine(std::string_view line) {
    return line.size() == kBodyLineBytes - 1 && line[0] == 'h' && XxBodyLineCount(line) == 45;
}

}  // namespace tavrel
