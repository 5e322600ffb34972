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

}  // namespace tavrel
