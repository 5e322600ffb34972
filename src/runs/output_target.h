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

// Whether the user's name for an output means standard output.
bool NamesStandardOutput(const std::string& typed);

class OutputTarget {
  public:
    // Opens the target named `typed`; a FIFO's open waits for its reader. What it opened is
    // closed with it.
    static platform::Result<OutputTarget> Open(const std::string& typed);

    // What the user typed.
    const std::string& Typed() const { return m_typed; }
    // What the log calls it: the typed name, or "standard output".
    const std::string& Shown() const { return m_shown; }
    // Whether the bytes go straight to a handle (standard output, a FIFO, a device) rather than
    // to an output file of the typed name.
    bool Direct() const { return m_direct.has_value(); }
    // The handle of a direct target.
    platform::File& DirectFile() { return *m_direct; }
    const platform::File& DirectFile() const { return *m_direct; }

  private:
    std::string m_typed;
    std::string m_shown;
    std::optional<platform::File> m_direct;
};

}  // namespace tavrel
