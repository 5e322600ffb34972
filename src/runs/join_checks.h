// The checks of a join: while Decode Multipart decodes its parts as one text, these watch the
// lines go by for signs that the parts are out of order, that one is missing, or that one is
// not a part at all, and name the part where each sign was seen. They only report; the decode
// is the same with or without them.
//
// What they see, once per part and kind, in classic, xx and base64 sections alike:
//   - full body lines outside any section before the begin line, or with no begin line at all
//     ("M" and 60 characters of the classic alphabet, "h" and 60 of the xx one, or 60
//     characters of the base64 one);
//   - inside a section, a body line shorter than a full one (fewer than 45 bytes; fewer than
//     60 base64 characters) followed by another body line before the end line (a text cut
//     inside its lines, with a piece missing or moved);
//   - a part in which no line is a body line, a begin line or an end line (each line counted
//     in the part where it starts);
//   - full body lines after an end line.
// A part missing from a set cut between whole lines leaves a text that is whole in itself; the
// lines can't show it, and these checks don't pretend to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runs/decode_line_observer.h"
#include "runs/run_result.h"

namespace tavrel {

class PartsSource;

class JoinChecks final : public DecodeLineObserver {
  public:
    // `parts` is the source the decode reads, which says where each part lies.
    explicit JoinChecks(const PartsSource& parts);

    void OnLine(std::uint64_t offset, std::string_view line, bool inside) override;
    void OnFullBodyLines(std::uint64_t offset, std::string_view lines) override;
    void OnBase64Line(std::uint64_t offset, std::string_view line) override;
    void OnBase64Lines(std::uint64_t offset, std::string_view lines) override;
    bool FoundAmiss(const RunResult& result) const override { return !Warnings(result).empty(); }

    // The log's "Warning : " lines for what was seen, by part in the join's order; none after
    // a run that a file error stopped. A cancelled run's last parts, not read to their end,
    // are not judged for want of lines.
    std::vector<std::string> Warnings(const RunResult& result) const;
    // The same, each as the part it names and what was seen there.
    std::vector<Shortfall> Findings(const RunResult& result) const;

  private:
    enum Sign : unsigned {
        kBodyBeforeBegin = 1,
        kBodyAfterShortLine = 2,
        kBodyAfterEnd = 4,
    };
    void Saw(std::size_t part, Sign sign) { m_signs[part] |= sign; }
    // Whether one of `lines` (full body lines from `offset` on) starts in `part`.
    bool LineStartsIn(std::size_t part, std::uint64_t offset, std::string_view lines) const;

    const PartsSource& m_parts;
    std::vector<unsigned> m_signs;      // per part
    std::vector<bool> m_hasFormatLine;  // per part: a body, begin or end line starts in it
    std::size_t m_lastPartSeen = 0;     // the parts before it have been seen whole
    bool m_shortLineOpen = false;       // a short body line, and no end line since
    bool m_endSeen = false;             // an end line has closed a section
    bool m_beginSeen = false;           // a begin line with a name
};

}  // namespace tavrel
