// What becomes of a finished output whose name is taken by a file that the command did not
// make (one that was there before, or that another program put there meanwhile): the window
// asks the user, the command line replaces it as it always has. Either way the log says so.
#pragma once

#include <string>

namespace tavrel {

enum class ReplaceChoice {
    kReplace,   // the output takes the name; the file that had it is gone
    kKeepBoth,  // the file stays; the output takes the first free NAME (1).ext, (2), ...
    kSkip,      // the file stays; the output is dropped
};

struct ReplaceAnswer {
    ReplaceChoice choice = ReplaceChoice::kReplace;
    bool apply_to_all = false;  // the same for every such output of the rest of the command
};

// How the last output finished took its name.
enum class NameOutcome {
    kFree,      // the name was free, or held a file this command made
    kReplaced,  // it replaced a file that was there
    kKeptBoth,  // the file there stayed; the output has a numbered name beside it
    kSkipped,   // the file there stayed; the output was dropped
};

// Asked by a run's output once it is finished, before it replaces a file of the name it was
// asked for. `path` is that file (folder/name, as shown).
class ReplaceQuestion {
  public:
    virtual ~ReplaceQuestion() = default;
    virtual ReplaceChoice AskReplace(const std::string& path) = 0;
};

}  // namespace tavrel
