#include "runs/join_checks.h"

#include <algorithm>
#include <cstring>

#include "codec/base64_codec.h"
#include "codec/uu_format.h"
#include "platform/line_reader.h"
#include "runs/part_join.h"
#include "runs/texts.h"

namespace tavrel {

namespace {

bool IsBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// 60 characters of the base64 alphabet: a line of 45 bytes as base64 writers write them.
bool IsFullBase64Line(std::string_view line) {
    return line.size() == kBase64LineChars &&
           std::all_of(line.begin(), line.end(), IsBase64Character);
}

// A line of base64 text: characters of the alphabet and padding only ("====" too).
bool IsBase64Text(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return IsBase64Character(c) || c == '='; });
}

}  // namespace

JoinChecks::JoinChecks(const PartsSource& parts)
    : m_parts(parts), m_signs(parts.PartCount(), 0), m_hasFormatLine(parts.PartCount(), false) {}

void JoinChecks::OnLine(std::uint64_t offset, std::string_view line, bool inside) {
    const std::size_t part = m_parts.PartAt(offset);
    m_lastPartSeen = part;
    // A begin line opens a section whatever its name gives, and ends one that was open.
    const bool begin = ReadBeginLine(line).has_value();
    const bool end = IsEndMarker(line) || IsXxEndMarker(line);
    // No line is a body line of both the classic and the xx alphabet.
    const int classic_count = BodyLineCount(line);
    const int count = classic_count >= 0 ? classic_count : XxBodyLineCount(line);
    const bool full_base64 = !inside && IsFullBase64Line(line);
    if (begin || end || count >= 0 || full_base64) m_hasFormatLine[part] = true;

    if (begin) {
        m_beginSeen = true;
        m_shortLineOpen = false;
        return;
    }
    if (inside) {
        if (end) {
            m_endSeen = true;
            m_shortLineOpen = false;
        } else if (count >= 0) {
            if (m_shortLineOpen) Saw(part, kBodyAfterShortLine);
            if (count < static_cast<int>(kBlockBytes)) m_shortLineOpen = true;
        }
        return;
    }
    m_shortLineOpen = false;
    // Only full lines: other lines that pass the body-line test are too common in ordinary
    // text to be a sign outside a section.
    if (IsFullBodyLine(line) || IsFullXxBodyLine(line) || full_base64) {
        Saw(part, m_endSeen ? kBodyAfterEnd : kBodyBeforeBegin);
    }
}

void JoinChecks::OnBase64Line(std::uint64_t offset, std::string_view line) {
    const std::size_t part = m_parts.PartAt(offset);
    m_lastPartSeen = part;
    // A line with other characters (prose, a mail header) is no line of the format.
    if (!IsBase64Text(line)) return;
    m_hasFormatLine[part] = true;
    if (line.substr(0, kBase64EndLine.size()) == kBase64EndLine) {
        m_endSeen = true;
        m_shortLineOpen = false;
        return;
    }
    if (m_shortLineOpen) Saw(part, kBodyAfterShortLine);
    if (line.size() < kBase64LineChars) m_shortLineOpen = true;
}

void JoinChecks::OnBase64Lines(std::uint64_t offset, std::string_view lines) {
    if (lines.empty()) return;
    for (std::size_t at = 0; at < lines.size();) {
        const void* feed = std::memchr(lines.data() + at, '\n', lines.size() - at);
        const std::size_t next =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - lines.data()) + 1
                 : lines.size();
        std::size_t size = next - at - (feed ? 1 : 0);
        if (size > 0 && lines[at + size - 1] == '\r') --size;
        // Seen as the line path sees a line: a longer one in the reader's pieces, each from
        // where it starts, so that what the checks find does not hang on which path read it.
        for (std::size_t piece = 0; piece < size; piece += platform::LineReader::kPieceLimit) {
            OnBase64Line(offset + at + piece,
                         lines.substr(at + piece,
                                      std::min(platform::LineReader::kPieceLimit, size - piece)));
        }
        at = next;
    }
    m_lastPartSeen = m_parts.PartAt(offset + lines.size() - 1);
}

void JoinChecks::OnFullBodyLines(std::uint64_t offset, std::string_view lines) {
    if (lines.empty()) return;
    const std::uint64_t end = offset + lines.size();
    const std::size_t first = m_parts.PartAt(offset);
    for (std::size_t part = first; part < m_parts.PartsReached(); ++part) {
        if (part > first && m_parts.PartStart(part) >= end) break;
        const bool known = m_hasFormatLine[part] &&
                           (!m_shortLineOpen || (m_signs[part] & kBodyAfterShortLine) != 0);
        if (known || !LineStartsIn(part, offset, lines)) continue;
        // A body line starts in this part.
        m_hasFormatLine[part] = true;
        if (m_shortLineOpen) Saw(part, kBodyAfterShortLine);
    }
    m_lastPartSeen = m_parts.PartAt(end - 1);
}

bool JoinChecks::LineStartsIn(std::size_t part, std::uint64_t offset,
                              std::string_view lines) const {
    const std::uint64_t end = offset + lines.size();
    const std::uint64_t from = std::max(m_parts.PartStart(part), offset);
    if (from == offset) return true;  // the first line starts here
    const std::uint64_t to =
        part + 1 < m_parts.PartsReached() ? std::min(m_parts.PartStart(part + 1), end) : end;
    if (from >= to) return false;
    // A line starts at s in [from, to) when a line feed ends the line before it, at s - 1
    // (lines end in LF or CR LF); from > offset, so s - 1 lies within the lines.
    const char* before = lines.data() + (from - 1 - offset);
    return std::memchr(before, '\n', to - from) != nullptr;
}

std::vector<Shortfall> JoinChecks::Findings(const RunResult& result) const {
    std::vector<Shortfall> found;
    if (result.error) return found;
    // Without a run to its end, only the parts before the last one seen were read whole.
    const std::size_t judged = result.cancelled ? m_lastPartSeen : m_parts.PartCount();
    for (std::size_t part = 0; part < m_parts.PartCount(); ++part) {
        const auto saw = [&](const char* reason) {
            found.push_back({Shortfall::Kind::kIncomplete, m_parts.PartName(part), reason});
        };
        const unsigned signs = m_signs[part];
        if (signs & kBodyBeforeBegin) {
            saw(m_beginSeen ? texts::kBodyBeforeBegin : texts::kBodyWithoutBegin);
        }
        if (signs & kBodyAfterShortLine) saw(texts::kBodyAfterShortLine);
        if (part < judged && !m_hasFormatLine[part]) saw(texts::kNoFormatLine);
        if (signs & kBodyAfterEnd) saw(texts::kBodyAfterEnd);
    }
    return found;
}

std::vector<std::string> JoinChecks::Warnings(const RunResult& result) const {
    std::vector<std::string> warnings;
    for (const Shortfall& finding : Findings(result))
        warnings.push_back(JoinCheckWarning(finding.name, finding.reason));
    return warnings;
}

}  // namespace tavrel
