// Decode All's survey: files, the files of folders and the messages of mailboxes looked at
// for what they hold to decode, and grouped into sets by the evidence their parts carry. Only
// the head and the tail of each candidate are read (a mailbox is read through once, in
// blocks, to find where its messages lie); nothing is decoded here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runs/part_evidence.h"
#include "runs/progress.h"
#include "runs/texts.h"

namespace tavrel {

struct FoundSet {
    enum class Form { kSingle, kClassic, kYenc, kPartial };
    Form form = Form::kSingle;
    std::string name;                 // the file it makes, as its parts name it
    int total = 0;                    // 0: unknown
    std::vector<PartEvidence> parts;  // in join order; copies of a part left out
    std::vector<int> missing;
    std::vector<std::string> warnings;  // what disagreed, naming the files
    // A single, or a set whose every part from 1 to its total is there, once.
    bool Complete() const;
};

struct SetSurvey {
    std::vector<FoundSet> sets;    // in the order their first part was met
    std::uint64_t files = 0;       // files looked at
    std::uint64_t messages = 0;    // messages of mailboxes looked at
    std::vector<RunError> errors;  // inputs that could not be read
    bool cancelled = false;
};

// Looks through `paths` (files; folders: their files, not recursive; mailboxes: each message
// a candidate part) and groups what it finds into sets, reading only heads and tails (a
// mailbox is read through once to find its messages). `progress` moves from the first file;
// its range is the bytes of all the files, each counted once it is looked at, a mailbox's as
// it is read. Cancel ends the survey (`cancelled`), with no sets.
SetSurvey FindSets(const std::vector<std::string>& paths, Progress& progress);

// "NAME: complete, N parts" or "NAME: incomplete, parts 1-3, 5 of 6 (missing 4)".
std::string SetListLine(const FoundSet& set);

}  // namespace tavrel
