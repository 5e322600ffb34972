#include "runs/texts.h"

namespace tavrel {

std::string ErrorMessage(const RunError& error) {
    const char* lead = texts::kCouldNotOpen;
    if (error.action == FileAction::kRead) lead = texts::kCouldNotRead;
    if (error.action == FileAction::kWrite) lead = texts::kCouldNotWrite;
    return lead + error.file.Describe();
}

std::string IncompleteDecodeWarning(const std::string& why, const std::string& name) {
    return std::string(texts::kWarning) + why + "; " + name + " is incomplete.";
}

std::string IncompleteEncodeWarning(const std::string& why, const std::string& name,
                                    const std::string& source) {
    return std::string(texts::kWarning) + why + "; " + name + " holds only part of " + source + ".";
}

std::string NameOutcomeLine(NameOutcome outcome, const std::string& name,
                            const std::string& asked) {
    switch (outcome) {
        case NameOutcome::kFree:
            break;
        case NameOutcome::kReplaced:
            return std::string(texts::kWarning) + "the file that was there as " + asked +
                   " was replaced.";
        case NameOutcome::kKeptBoth:
            return std::string(texts::kWarning) + "the file that was there as " + asked +
                   " was left as it is; the new one is " + name + ".";
        case NameOutcome::kSkipped:
            return std::string(texts::kWarning) + "the file that was there as " + asked +
                   " was left as it is; the new one was skipped.";
    }
    return {};
}

}  // namespace tavrel
