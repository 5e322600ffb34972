/*
 * Opens the user's named output: "-" or /dev/stdout gets a standard output handle under the texts'
 * name for it, and any other name goes to OpenDirectOutput, whose error is passed back unchanged.
 */
#include "runs/output_target.h"

#include "runs/texts.h"

namespace tavrel {

bool NamesStandardOutput(const std::string& typed) {
    return typed == "-" || typed == "/dev/stdout";
}

platform::Result<OutputTarget> OutputTarget::Open(const std::string& typed) {
    OutputTarget target;
    target.m_typed = typed;
    target.m_shown = typed;
    if (NamesStandardOutput(typed)) {
        target.m_shown = texts::kStandardOutput;
        target.m_direct = platform::File::StandardOutput(target.m_shown);
        return target;
    }
    auto direct = platform::File::OpenDirectOutput(typed);
    if (!direct) return direct.Error();
    target.m_direct = std::move(*direct);
    return target;
}

}  // namespace tavrel
