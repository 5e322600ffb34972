// A plain decode of a whole text held in memory, written straight from the line rules and the
// line functions of the format: the oracle that the decode run is judged against.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel::fuzz {

struct ReferenceOutput {
    std::string name;
    std::string bytes;
    bool complete = false;  // ended by its end marker
};

struct ReferenceDecode {
    std::vector<ReferenceOutput> outputs;  // in the order they are finished
    int status = 0;                        // as the run's m_status
    bool name_too_long = false;  // the run must stop: the system refuses an incomplete's name
    std::size_t refused = 0;     // sections refused for a name that can't be a file's
};

ReferenceDecode DecodeReference(std::string_view text);

// The warnings the join's checks must give for `text` read as parts that start at `starts`
// (the first at 0, in order; equal starts make empty parts) named `names`, after a run that
// read the whole text. Taken one line at a time, by the checks' rules as stated, with the
// same section state as DecodeReference.
std::vector<std::string> ReferenceJoinWarnings(std::string_view text,
                                               const std::vector<std::size_t>& starts,
                                               const std::vector<std::string>& names);

}  // namespace tavrel::fuzz
