// Decode Multipart of yEnc parts: each part's head (its =ybegin and =ypart lines) is read
// first, and the parts are decoded in the order of their byte ranges, whatever order they were
// given in. Parts of another file, parts that can't be placed, ranges that overlap and ranges
// that no part holds are told; the output holds the file's bytes from its first byte up to the
// first range missing, never more than the parts hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/yenc_format.h"

namespace tavrel {

// The head of one part: its =ybegin line and the =ypart line after it, if it holds them.
struct YencPartHead {
    std::optional<YencBegin> begin;
    std::optional<YencPart> part;
};

// Reads the head of the regular file at `path` from its first bytes; nothing found for a file
// that can't be read, is not regular (reading would take its bytes), or holds no =ybegin line
// near its start.
YencPartHead ReadYencPartHead(const std::string& path);

// Which parts to decode, in which order, and what was amiss with the others.
struct YencJoinPlan {
    std::vector<std::size_t> order;  // indexes of the parts given, by range
    struct Finding {
        std::size_t part;  // index of the part given
        std::string what;  // what was amiss, as a clause
    };
    std::vector<Finding> findings;
};

// The file is the one that most parts name (name and size; the first given on a tie). `names`
// are the parts' names as the log shows them.
YencJoinPlan PlanYencJoin(const std::vector<YencPartHead>& heads,
                          const std::vector<std::string>& names);

}  // namespace tavrel
