#include "reference_decode.h"

#include <climits>
#include <optional>

#include "codec/uu_format.h"
#include "fuzz_support.h"

namespace tavrel::fuzz {

namespace {

// A begin line longer than this, counted whole, is not a begin line.
constexpr std::size_t kLongestBeginLine = 64 * 1024;

// The name a whole uuencode begin line gives, by the rule as stated: the line is its fields
// "begin", a mode of octal digits and a name, parted by blanks (spaces and tabs); the name is
// the rest of the line after the mode's blanks, its trailing blanks trimmed, then what follows
// its last '\\', '/' or ':'; none when the form is not met or the name is empty, "." or "..".
// Written apart from the codec's own ParseBeginLine, so that the two are judged against
// each other.
std::optional<std::string> ReferenceBeginName(std::string_view line) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t keyword_end = line.find_first_of(kBlanks);
    if (keyword_end == std::string_view::npos || line.substr(0, keyword_end) != "begin")
        return std::nullopt;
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
    return name;
}

// Whether a line whose first piece is `start` can be a begin line, so that the rest must be
// read with it: exactly when some ending completes it to one. "0 x" completes every beginning
// of a begin line that holds the keyword and a blank (in the blanks before the mode it is the
// mode, inside the mode it ends the mode, past it it is or lengthens the name), and a piece
// that it does not complete is no such beginning.
bool ReferenceMayBeBeginLine(std::string_view start) {
    return ReferenceBeginName(std::string(start) + "0 x").has_value();
}

}  // namespace

ReferenceDecode DecodeReference(std::string_view text) {
    ReferenceDecode result;
    bool inside = false;
    ReferenceOutput current;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        pos = piece.next;
        const std::string_view line = LineText(piece.text);
        if (!inside) {
            std::optional<std::string> name;
            if (piece.cut) {
                if (!ReferenceMayBeBeginLine(line)) continue;
                std::string whole_line(piece.text);
                const ReferenceLineEnd end = ReferenceFindLineEnd(text, pos);
                whole_line.append(text.substr(pos, end.end - pos));
                pos = end.next;
                if (whole_line.size() > kLongestBeginLine) continue;
                name = ReferenceBeginName(LineText(whole_line));
            } else {
                name = ReferenceBeginName(line);
            }
            if (!name) continue;
            if (name->size() > NAME_MAX) {
                result.name_too_long = true;
                return result;
            }
            current = ReferenceOutput{*name, {}, false};
            inside = true;
            result.status = 1;
            continue;
        }
        if (IsEndMarker(line)) {
            current.complete = true;
            result.outputs.push_back(current);
            inside = false;
            result.status = 2;
            continue;
        }
        unsigned char bytes[64];
        const int n = DecodeBodyLine(line, bytes);
        if (n > 0)
            current.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    if (inside) result.outputs.push_back(current);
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
    bool inside = false, end_seen = false, short_open = false, begin_seen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t part = part_of(pos);
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        pos = piece.next;
        const std::string_view line = LineText(piece.text);
        const bool begin = IsBeginLine(line) && ReferenceBeginName(line).has_value();
        const int count = BodyLineCount(line);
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
        if (!IsBeginLine(line)) continue;
        begin_seen = begin_seen || begin;
        // A begin line is read whole; its further pieces are not lines of their own.
        std::string whole_line(piece.text);
        if (piece.cut) {
            const ReferenceLineEnd end = ReferenceFindLineEnd(text, pos);
            whole_line.append(text.substr(pos, end.end - pos));
            pos = end.next;
        }
        if (whole_line.size() > kLongestBeginLine) continue;
        inside = ReferenceBeginName(LineText(whole_line)).has_value();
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
