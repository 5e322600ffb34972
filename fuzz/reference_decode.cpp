#include "reference_decode.h"

#include <climits>
#include <optional>

#include "codec/uu_format.h"
#include "fuzz_support.h"

namespace tavrel::fuzz {

namespace {

// A begin line longer than this, counted whole, is not a begin line.
constexpr std::size_t kLongestBeginLine = 64 * 1024;

// What a whole begin line opens, by the rule as stated: the line is its fields, the keyword
// "begin" (a uuencoded section) or "begin-base64" (a base64 one), a mode of octal digits and a
// name, parted by blanks (spaces and tabs); the name is the rest of the line after the mode's
// blanks, its trailing blanks trimmed (nothing when no name is left); of a name that begins
// with a drive letter and a colon, a backslash, ".\\" or "..\\", what follows its last '\\' or '/'
// (and the drive), of any other what follows its last '/'. The name may then be empty, "." or "..":
// a section that is refused. Written apart from the codec's own ReadBeginLine, so that the
// two are judged against each other.
struct ReferenceBegin {
    bool base64 = false;
    std::string name;
};

// Whether the decode can make a file of the name: else it refuses the section.
bool ReferenceUsable(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX;
}

std::optional<ReferenceBegin> ReferenceBeginLine(std::string_view line) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t keyword_end = line.find_first_of(kBlanks);
    if (keyword_end == std::string_view::npos) return std::nullopt;
    const std::string_view keyword = line.substr(0, keyword_end);
    if (keyword != "begin" && keyword != "begin-base64") return std::nullopt;
    const std::size_t mode = line.find_first_not_of(kBlanks, keyword_end);
    if (mode == std::string_view::npos) return std::nullopt;
    const std::size_t mode_end = line.find_first_of(kBlanks, mode);
    if (mode_end == std::string_view::npos) return std::nullopt;
    if (line.substr(mode, mode_end - mode).find_first_not_of("01234567") != std::string::npos)
        return std::nullopt;
    const std::size_t first = line.find_first_not_of(kBlanks, mode_end);
    if (first == std::string_view::npos) return std::nullopt;
    std::string name(line.substr(first, line.find_last_not_of(kBlanks) + 1 - first));
    const char c = name[0];
    const bool drive =
        name.size() >= 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == ':';
    const bool windows =
        drive || c == '\\' || name.rfind(".\\", 0) == 0 || name.rfind("..\\", 0) == 0;
    if (drive) name.erase(0, 2);
    const std::size_t cut = name.find_last_of(windows ? "\\/" : "/");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    return ReferenceBegin{keyword == "begin-base64", name};
}

// Whether a line whose first piece is `start` can be a begin line, so that the rest must be
// read with it: exactly when some ending completes it to one. "0 x" completes every beginning
// of a begin line that holds the keyword and a blank (in the blanks before the mode it is the
// mode, inside the mode it ends the mode, past it it is or lengthens the name), and a piece
// that it does not complete is no such beginning.
bool ReferenceMayBeBeginLine(std::string_view start) {
    return ReferenceBeginLine(std::string(start) + "0 x").has_value();
}

// The characters of a base64 section are one stream of groups of four: A-Z a-z 0-9 + / for
// six bits each; '=' may stand in a group's last two places only, and a group with one ends
// with it. A whole group gives three bytes less one for each '='. Anything else is a bad
// character, which ends the section, keeping the groups before it.
class ReferenceBase64 {
  public:
    // False at a bad character; the bytes of the groups before it are added.
    bool Line(std::string_view line, std::string& bytes) {
        static const std::string kAlphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (char c : line) {
            const std::size_t value = kAlphabet.find(c);
            if (c == '=') {
                if (group_.size() < 2) return false;
                ++padding_;
                group_.push_back(0);
            } else if (value != std::string::npos && padding_ == 0) {
                group_.push_back(static_cast<unsigned>(value));
            } else {
                return false;
            }
            if (group_.size() < 4) continue;
            const unsigned bits = group_[0] << 18 | group_[1] << 12 | group_[2] << 6 | group_[3];
            for (unsigned b = 0; b < 3u - padding_; ++b)
                bytes += static_cast<char>((bits >> (16 - 8 * b)) & 0xFF);
            group_.clear();
            padding_ = 0;
        }
        return true;
    }

    // At the section's end: the bytes that the characters of a group begun carry whole are
    // added. True when one character alone was left, which carries no whole byte.
    bool Rest(std::string& bytes) {
        const std::size_t sextets = group_.size() - padding_;
        unsigned bits = 0;
        for (std::size_t i = 0; i < 4; ++i) bits = bits << 6 | (i < group_.size() ? group_[i] : 0);
        for (std::size_t b = 0; b < sextets * 6 / 8; ++b)
            bytes += static_cast<char>((bits >> (16 - 8 * b)) & 0xFF);
        const bool lone = group_.size() == 1;
        group_.clear();
        padding_ = 0;
        return lone;
    }

  private:
    std::vector<unsigned> group_;
    unsigned padding_ = 0;
};

// The name an incomplete output is kept under when an earlier output of this decode has its
// name: "NAME.incomplete", then "NAME.incomplete.1", ... (the output folder starts empty).
std::string ReferenceKeptName(const std::string& name, const std::vector<ReferenceOutput>& made) {
    auto taken = [&](const std::string& candidate) {
        for (const ReferenceOutput& output : made) {
            if (output.name == candidate) return true;
        }
        return false;
    };
    if (!taken(name)) return name;
    for (int number = 0;; ++number) {
        const std::string candidate =
            name + ".incomplete" + (number == 0 ? "" : "." + std::to_string(number));
        if (!taken(candidate)) return candidate;
    }
}

// A line of the characters blank to grave accent whose count (1 to 60) asks for more groups of
// four than the line holds: that count, else -1.
int ReferenceShortCount(std::string_view line) {
    if (line.empty()) return -1;
    for (char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x60) return -1;
    }
    const int n = line[0] - 32;
    if (n < 1 || n > 60) return -1;
    return static_cast<int>(line.size() / 4) < (n + 2) / 3 ? n : -1;
}

}  // namespace

ReferenceDecode DecodeReference(std::string_view text) {
    ReferenceDecode result;
    bool inside = false;
    bool base64 = false;
    bool refused = false;  // the section's name can't be a file's: its lines are passed over
    // Of a classic section: a body line writes 0 as a grave accent, as a blank; a line was short.
    bool zero_as_grave = false, zero_as_blank = false, short_seen = false;
    // Of a classic section: its alphabet, decided by its first body line or end marker.
    enum { kUndecided, kClassic, kXx } alphabet = kUndecided;
    bool continues = false;  // the next piece continues the line of the last one
    ReferenceBase64 stream;
    ReferenceOutput current;
    // An output that is finished: complete ones take their name, replacing an earlier one;
    // incomplete ones are kept beside an earlier one of the same name. False when the name
    // the system would have to take is too long.
    auto finish = [&](bool complete) {
        current.complete = complete;
        inside = false;
        if (!complete) current.name = ReferenceKeptName(current.name, result.outputs);
        if (current.name.size() > NAME_MAX) {
            result.name_too_long = true;
            return false;
        }
        result.outputs.push_back(current);
        return true;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        pos = piece.next;
        const std::string_view line = LineText(piece.text);
        const bool line_start = !continues;
        continues = piece.cut;
        if (ReferenceMayBeBeginLine(line)) {
            continues = false;  // read whole
            // Read whole; a begin line ends the section under way (as incomplete) and opens the
            // next; any other line is a line of the section as its first piece shows it.
            std::optional<ReferenceBegin> begin;
            if (piece.cut) {
                std::string whole_line(piece.text);
                const ReferenceLineEnd end = ReferenceFindLineEnd(text, pos);
                whole_line.append(text.substr(pos, end.end - pos));
                pos = end.next;
                if (whole_line.size() <= kLongestBeginLine)
                    begin = ReferenceBeginLine(LineText(whole_line));
            } else {
                begin = ReferenceBeginLine(line);
            }
            if (begin) {
                if (inside && !refused && !finish(false)) return result;
                inside = true;
                base64 = begin->base64;
                refused = !ReferenceUsable(begin->name);
                if (refused) ++result.refused;
                stream = ReferenceBase64();
                zero_as_grave = zero_as_blank = short_seen = false;
                alphabet = kUndecided;
                current = ReferenceOutput{begin->name, {}, false};
                result.status = 1;
                continue;
            }
        }
        if (!inside) continue;
        if (refused) {
            if (base64 ? line.substr(0, 4) == "====" : IsEndMarker(line) || IsXxEndMarker(line)) {
                inside = false;
                result.status = 2;
            }
            continue;
        }
        if (base64) {
            if (line.substr(0, 4) == "====") {
                result.status = 2;
                if (!finish(!stream.Rest(current.bytes))) return result;
            } else if (!stream.Line(line, current.bytes)) {
                if (!finish(false)) return result;
            }
            continue;
        }
        if (!base64 && alphabet != kClassic) {
            const int xx_count = XxBodyLineCount(line);
            if (alphabet == kUndecided) {
                if (xx_count >= 0) {
                    alphabet = kXx;
                } else if (IsEndMarker(line) || BodyLineCount(line) >= 0 ||
                           (line_start && ReferenceShortCount(line) > 0)) {
                    alphabet = kClassic;
                }
            }
            if (alphabet == kXx) {
                if (IsXxEndMarker(line)) {
                    result.status = 2;
                    if (!finish(true)) return result;
                } else if (xx_count > 0) {
                    unsigned char xx_bytes[64];
                    const int n = DecodeXxBodyLine(line, xx_bytes);
                    current.bytes.append(reinterpret_cast<const char*>(xx_bytes),
                                         static_cast<std::size_t>(n));
                }
                continue;
            }
        }
        if (IsEndMarker(line)) {
            result.status = 2;
            if (!finish(!(short_seen && (zero_as_grave || !zero_as_blank)))) return result;
            continue;
        }
        unsigned char bytes[64];
        int n = DecodeBodyLine(line, bytes);
        // A short line: its trailing blanks restored in a text that writes 0 as a blank (as far
        // as it has shown), damage in one that writes it as a grave accent.
        const int promised = n < 0 && line_start ? ReferenceShortCount(line) : -1;
        if ((n >= 0 || promised > 0) && line.find('`', 1) != std::string_view::npos)
            zero_as_grave = true;
        if ((n >= 0 || promised > 0) && line.find(' ', 1) != std::string_view::npos)
            zero_as_blank = true;
        if (promised > 0) {
            short_seen = true;
            if (zero_as_blank && !zero_as_grave) {
                std::string whole(line);
                whole.resize(1 + 4 * static_cast<std::size_t>((promised + 2) / 3), ' ');
                n = DecodeBodyLine(whole, bytes);
            }
        }
        if (n > 0)
            current.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    if (inside && !refused) finish(false);
    return result;
}

std::vector<std::string> ReferenceJoinWarnings(std::string_view text,
                                               const std::vector<std::size_t>& starts,
                                               const std::vector<std::string>& names) {
    const std::size_t parts = starts.size();
    // The part where a line starts: the last one starting at or before it.
    auto part_of = [&](std::size_t pos) {
        std::size_t part = 0;
        while (part + 1 < parts && starts[part + 1] <= pos) ++part;
        return part;
    };
    auto full_body_line = [](std::string_view line) {
        if (line.size() != 61 || line[0] != 'M') return false;
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x60)
                return false;
        }
        return true;
    };
    auto full_base64_line = [](std::string_view line) {
        static const std::string kAlphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        return line.size() == 60 && line.find_first_not_of(kAlphabet) == std::string_view::npos;
    };
    std::vector<bool> before_begin(parts), after_short(parts), after_end(parts), has_line(parts);
    bool inside = false, base64 = false, refused = false;
    bool end_seen = false, short_open = false, begin_seen = false;
    enum { kOpen, kClassicLines, kXxLines } lines = kOpen;  // a classic section's alphabet
    bool continues = false;  // the next piece continues the line of the last one
    ReferenceBase64 stream;
    std::string ignored;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t part = part_of(pos);
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        pos = piece.next;
        const std::string_view line = LineText(piece.text);
        const bool line_start = !continues;
        continues = piece.cut;
        const bool may_begin = ReferenceMayBeBeginLine(line);
        // What the checks see of the line (of a long begin line, its first piece).
        if (inside && base64 && !may_begin) {
            static const std::string kText =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
            if (!line.empty() && line.find_first_not_of(kText) == std::string_view::npos) {
                has_line[part] = true;
                if (line.substr(0, 4) == "====") {
                    end_seen = true;
                    short_open = false;
                } else {
                    if (short_open) after_short[part] = true;
                    if (line.size() < 60) short_open = true;
                }
            }
        } else {
            const bool begin = ReferenceBeginLine(line).has_value();
            const int classic_count = BodyLineCount(line);
            const int count = classic_count >= 0 ? classic_count : XxBodyLineCount(line);
            const bool end = IsEndMarker(line) || IsXxEndMarker(line);
            const bool full_base64 = !inside && full_base64_line(line);
            if (begin || end || count >= 0 || full_base64) has_line[part] = true;
            if (begin) {
                begin_seen = true;
                short_open = false;
            } else if (inside) {
                if (end) {
                    end_seen = true;
                    short_open = false;
                } else if (count >= 0) {
                    if (short_open) after_short[part] = true;
                    if (count < 45) short_open = true;
                }
            } else {
                short_open = false;
                if (full_body_line(line) || IsFullXxBodyLine(line) || full_base64)
                    (end_seen ? after_end : before_begin)[part] = true;
            }
        }
        // The decode's sections, as DecodeReference keeps them.
        if (may_begin) {
            continues = false;  // read whole
            std::string whole_line(piece.text);
            if (piece.cut) {
                const ReferenceLineEnd end = ReferenceFindLineEnd(text, pos);
                whole_line.append(text.substr(pos, end.end - pos));
                pos = end.next;
            }
            std::optional<ReferenceBegin> opened;
            if (whole_line.size() <= kLongestBeginLine)
                opened = ReferenceBeginLine(LineText(whole_line));
            if (opened) {
                inside = true;
                base64 = opened->base64;
                refused = !ReferenceUsable(opened->name);
                stream = ReferenceBase64();
                lines = kOpen;
                continue;
            }
        }
        if (!inside) continue;
        if (refused) {
            if (base64 ? line.substr(0, 4) == "====" : IsEndMarker(line) || IsXxEndMarker(line))
                inside = false;
        } else if (base64) {
            if (line.substr(0, 4) == "====" || !stream.Line(line, ignored)) inside = false;
        } else {
            if (lines == kOpen) {
                if (XxBodyLineCount(line) >= 0) {
                    lines = kXxLines;
                } else if (IsEndMarker(line) || BodyLineCount(line) >= 0 ||
                           (line_start && ReferenceShortCount(line) > 0)) {
                    lines = kClassicLines;
                }
            }
            if (lines == kXxLines ? IsXxEndMarker(line) : IsEndMarker(line)) inside = false;
        }
    }
    std::vector<std::string> warnings;
    for (std::size_t part = 0; part < parts; ++part) {
        const std::string lead = "Warning : " + names[part] + ": ";
        if (before_begin[part]) {
            warnings.push_back(lead + (begin_seen ? "body lines before the begin line; the parts "
                                                    "may be out of order."
                                                  : "body lines but no begin line; the first part "
                                                    "may be missing."));
        }
        if (after_short[part]) {
            warnings.push_back(lead +
                               "body lines after a short body line; a part may be "
                               "missing or out of order.");
        }
        if (!has_line[part]) {
            warnings.push_back(lead +
                               "no begin, body or end line; it may not be one of the "
                               "parts.");
        }
        if (after_end[part]) {
            warnings.push_back(lead +
                               "body lines after the end line; the parts may be out of "
                               "order.");
        }
    }
    return warnings;
}

}  // namespace tavrel::fuzz
