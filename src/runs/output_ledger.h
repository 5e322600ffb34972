// What one command reads and what it has created: a command never writes over one of its own
// inputs (`encode a a.uue`, or a text whose section names another input), and never replaces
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
    // `path` is one of the command's inputs; `identity` is the file it names.
    void AddInput(std::string path, platform::FileIdentity identity);
    // The files of every input added, which no output of the command may replace.
    std::vector<platform::FileIdentity> InputIdentities() const;
    // Outputs recorded from now on are made from `input` (the file `identity`, when known).
    void BeginInput(std::string input, std::optional<platform::FileIdentity> identity = {});
    // `path` was just given its name.
    void Record(const std::string& path);
    // Whether the command has given its name to the file `identity`.
    bool Made(const platform::FileIdentity& identity) const;
    // Why the output at `path` must not be replaced, or nothing when it may be. The input being
    // read is left to the output's own check, which says so in its words.
    std::optional<platform::FileError> Check(const std::string& path) const;

  private:
    struct Input {
        platform::FileIdentity identity;
        std::string path;
    };
    struct Output {
        platform::FileIdentity identity;
        std::string input;  // the input it was made from
    };
    std::vector<Input> m_inputs;
    std::vector<Output> m_made;
    std::string m_input;
    std::optional<platform::FileIdentity> m_inputIdentity;
};

}  // namespace tavrel
