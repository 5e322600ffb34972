// What a run reports when it is over. Both runs have already logged their own lines (created
// files, warnings, the not-uuencoded notice) through their log sink; this is what the caller
// needs to decide on an exit status or a message box.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runs/texts.h"

namespace tavrel {

// Why a file was not done completely although nothing failed: an output that holds only part of
// what it should, a join whose checks found its parts amiss, sections left undecoded, or an
// input that held nothing to decode. A front end that reports by exit status tells these apart
// from failures, and tells the reason beside the log's own line.
struct Shortfall {
    enum class Kind { kIncomplete, kNothingToDecode };
    Kind kind = Kind::kIncomplete;
    std::string name;    // the file it concerns, as the log names it
    std::string reason;  // why, as a clause that follows the name
};

struct RunResult {
    // The outputs given their names, in order (folder/name).
    std::vector<std::string> created;
    // Set when a file error stopped the run; nothing after it was written.
    std::optional<RunError> error;
    // The user asked for Cancel.
    bool cancelled = false;
    // An output holds only part of what it should (cut text, Cancel, a shrinking input).
    bool incomplete = false;
    // Nothing to decode: the text held no section.
    bool not_uuencoded = false;
    // Sections that were not decoded because one output was asked for and the first had it.
    bool sections_left = false;
    // Sections refused for their own output (a name that names no file, a folder, the text
    // being read, ...): each says why; the run went on with the next section.
    std::vector<RunError> refused;
    // The outputs that hold only part of what they should, each with why (the runs' own
    // "Warning : " lines tell the same in the log).
    std::vector<Shortfall> shortfalls;

    bool Complete() const {
        return !error && !cancelled && !incomplete && !not_uuencoded && !sections_left &&
               refused.empty();
    }
};

}  // namespace tavrel
