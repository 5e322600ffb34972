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
// blanks, its trailing blanks trimmed, then what follows its last '\\', '/' or ':'; nothing
// when the form is not met or the name is empty, "." or "..". Written apart from the codec's
// own ParseBeginLine, so that the two are judged against each other.
struct ReferenceBegin {
    bool base64 = false;
    std::string name;
};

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
    const std::size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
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

}  // namespace

ReferenceDecode DecodeReference(std::string_view text) {
    ReferenceDecode result;
    bool inside = false;
    bool base64 = false;
    ReferenceBase64 stream;
    ReferenceOutput current;
    // An output that is finished: complete ones take their name, replacing an earlier one;
    // incomplete ones are kept beside an earlier one of the same name. False when the name
    // the system would have to take is too long.
    auto finish = [&](bool complete) {
        current.complete = complete;
        if (!complete) current.name = ReferenceKeptName(current.name, result.outputs);
        if (current.name.size() > NAME_MAX) {
            result.name_too_long = true;
            return false;
        }
        result.outputs.push_back(current);
        inside = false;
        return true;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        pos = piece.next;
        const std::string_view line = LineText(piece.text);
        if (!inside) {
            std::optional<ReferenceBegin> begin;
            if (piece.cut) {
                if (!ReferenceMayBeBeginLine(line)) continue;
                std::string whole_line(piece.text);
                const ReferenceLineEnd end = ReferenceFindLineEnd(text, pos);
                whole_line.append(text.substr(pos, end.end - pos));
                pos = end.next;
                if (whole_line.size() > kLongestBeginLine) continue;
                begin = ReferenceBeginLine(LineText(whole_line));
            } else {
                begin = ReferenceBeginLine(line);
            }
            if (!begin) continue;
            if (begin->name.size() > NAME_MAX) {
                result.name_too_long = true;
                return result;
            }
            current = ReferenceOutput{begin->name, {}, false};
            inside = true;
            base64 = begin->base64;
            stream = ReferenceBase64();
            result.status = 1;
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
        if (IsEndMarker(line)) {
            result.status = 2;
            if (!finish(true)) return result;
            continue;
        }
        unsigned char bytes[64];
        const int n = DecodeBodyLine(line, bytes);
        if (n > 0)
            current.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    if (inside) finish(false);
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
    std::vector<bool> before_begin(parts), after_short(parts), after_end(parts), has_line(parts);
    bool inside = false, base64 = false, end_seen = false, short_open = false, begin_seen = false;
    ReferenceBase64 stream;
    std::string ignored;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t part = part_of(pos);
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        pos = piece.next;
        const std::string_view line = LineText(piece.text);
        const bool begin = ReferenceBeginLine(line).has_value();
        const int count = BodyLineCount(line);
        if (inside && base64) {
            // Every line of a base64 section is one of the text's own.
            if (!line.empty()) has_line[part] = true;
            if (line.substr(0, 4) == "====" || !stream.Line(line, ignored)) inside = false;
            continue;
        }
        if (begin || IsEndMarker(line) || count >= 0) has_line[part] = true;
        if (inside) {
            if (IsEndMarker(line)) {
                inside = false;
                end_seen = true;
                short_open = false;
            } else if (count >= 0) {
                if (short_open) after_short[part] = true;
                if (count < 45) short_open = true;
            }
            continue;
        }
        if (full_body_line(line)) (end_seen ? after_end : before_begin)[part] = true;
        if (!ReferenceMayBeBeginLine(line)) continue;
        begin_seen = begin_seen || begin;
        // A begin line is read whole; its further pieces are not lines of their own.
        std::string whole_line(piece.text);
        if (piece.cut) {
            const ReferenceLineEnd end = ReferenceFindLineEnd(text, pos);
            whole_line.append(text.substr(pos, end.end - pos));
            pos = end.next;
        }
        if (whole_line.size() > kLongestBeginLine) continue;
        const std::optional<ReferenceBegin> opened = ReferenceBeginLine(LineText(whole_line));
        inside = opened.has_value();
        base64 = inside && opened->base64;
        stream = ReferenceBase64();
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
