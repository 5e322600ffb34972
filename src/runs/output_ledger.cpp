#include "runs/output_ledger.h"

namespace tavrel {

void OutputLedger::Record(const std::string& path) {
    if (auto identity = platform::IdentityOfPath(path)) m_made.push_back({*identity, m_input});
}

std::optional<platform::FileError> OutputLedger::Check(const std::string& path) const {
    const std::optional<platform::FileIdentity> identity = platform::IdentityOfPath(path);
    if (!identity) return std::nullopt;
    for (const Made& made : m_made) {
        if (made.identity == *identity && made.input != m_input) {
            return platform::FileError{
                path, 0,
                "was created from " + made.input + " by this command; it was left as it is"};
        }
    }
    return std::nullopt;
}

}  // namespace tavrel
