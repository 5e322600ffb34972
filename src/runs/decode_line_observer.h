// What a decode run tells about the lines of its text as it takes them, for checks made beside
// the decode (the join's checks) that must not change what it decodes.
#pragma once

#include <cstdint>
#include <string_view>

#include "runs/run_result.h"

namespace tavrel {

class DecodeLineObserver {
  public:
    virtual ~DecodeLineObserver() = default;

    // A line taken on its own, outside a section or inside a classic one (and a line inside a
    // base64 section that may be a begin line): where it starts in the text, its characters
    // (the line end left out, as the decode sees them), and whether a section was open before
    // it. The pieces of a begin line too long for one piece come as their first piece only.
    virtual void OnLine(std::uint64_t offset, std::string_view line, bool inside) = 0;

    // Full body lines decoded many at a time inside a classic section: `lines` is their text
    // from `offset` on, line ends included; each line is "M", 60 characters, then LF or CR LF.
    virtual void OnFullBodyLines(std::uint64_t offset, std::string_view lines) = 0;

    // A line of a base64 section that is not empty, its end line included (line end left out).
    virtual void OnBase64Line(std::uint64_t offset, std::string_view line) = 0;

    // Lines of a base64 section decoded many at a time: their text from `offset` on, line
    // ends included; each line is a multiple of 4 characters of the alphabet, then LF or CR LF.
    virtual void OnBase64Lines(std::uint64_t offset, std::string_view lines) = 0;

    // Whether the lines seen showed the text amiss, once the run that `result` describes is
    // over: the run's outputs then never replace a file that was there before it.
    virtual bool FoundAmiss(const RunResult& result) const = 0;
};

}  // namespace tavrel
