#include "runs/output_ledger.h"

#include <sys/stat.h>

namespace tavrel {

namespace {
std::optional<platform::FileIdentity> IdentityAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return platform::FileIdentity{st.st_dev, st.st_ino};
}
}  // namespace

void OutputLedger::Record(const std::string& path) {
    if (auto identity = IdentityAt(path)) m_made.push_back({*identity, m_input});
}

std::optional<platform::FileError> OutputLedger::Check(const std::string& path) const {
    const std::optional<platform::FileIdentity> identity = IdentityAt(path);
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
