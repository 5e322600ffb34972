// One output that the user named (tavrel-cli's -o OUT), in place of outputs named by the runs:
// "-" and /dev/stdout are standard output; an existing FIFO or character device (/dev/null)
// is written directly; any other name is an output file as every output is (it appears only
// when complete, never over an input). A symbolic link (other than /dev/stdout), a folder and
// anything else are refused.
#pragma once

#include <optional>
#include <string>

#include "platform/file.h"

namespace tavrel {

struct OutputTarget {
    // What the user typed.
    std::string typed;
    // Set when the bytes go straight to a descriptor (standard output, a FIFO, a device).
    int descriptor = -1;
    bool owned = false;  // the descriptor was opened here and is closed with the target
    // What the log calls it: the typed name, or "standard output".
    std::string shown;

    bool Direct() const { return descriptor >= 0; }
};

// Opens the target named `typed`; a FIFO's open waits for its reader. On failure the error.
std::optional<platform::FileError> OpenOutputTarget(const std::string& typed, OutputTarget& out);
void CloseOutputTarget(OutputTarget& target);

}  // namespace tavrel
