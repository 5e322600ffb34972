// The outputs that one command has created, and from which input: a command never replaces
// an output that it made earlier from another input (two texts naming the same file, two
// sources giving the same .uue), while the sections of one text still may replace each other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tavrel {

class OutputLedger {
  public:
    // Outputs recorded from now on are made from `input`.
    void BeginInput(std::string input) { m_input = std::move(input); }
    // `path` was just given its name.
    void Record(const std::string& path);
    // Why the output at `path` must not be replaced, or nothing when it may be.
    std::optional<platform::FileError> Check(const std::string& path) const;

  private:
    struct Made {
        platform::FileIdentity identity;
        std::string input;
    };
    std::vector<Made> m_made;
    std::string m_input;
};

}  // namespace tavrel
