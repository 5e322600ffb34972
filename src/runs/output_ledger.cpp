/*
 * Keeps a command's inputs by file identity, and each output it named with the input that output
 * came from, so Check can refuse an output that is an input or an earlier output of another input.
 * Record tags each output with the input set by the latest BeginInput.
 */
#include "runs/output_ledger.h"

#include <algorithm>

#include "runs/texts.h"

namespace tavrel {

void OutputLedger::AddInput(std::string path, platform::FileIdentity identity) {
    // Inputs are kept once per identity; a second path to the same file is dropped.
    const bool known = std::any_of(m_inputs.begin(), m_inputs.end(),
                                   [&](const Input& input) { return input.identity == identity; });
    if (!known) m_inputs.push_back({identity, std::move(path)});
}

std::vector<platform::FileIdentity> OutputLedger::InputIdentities() const {
    std::vector<platform::FileIdentity> identities;
    identities.reserve(m_inputs.size());
    for (const Input& input : m_inputs) identities.push_back(input.identity);
    return identities;
}

void OutputLedger::BeginInput(std::string input, std::optional<platform::FileIdentity> identity) {
    m_input = std::move(input);
    m_inputIdentity = identity;
}

void OutputLedger::Record(const std::string& path) {
    if (auto identity = platform::IdentityOfPath(path)) m_made.push_back({*identity, m_input});
}

bool OutputLedger::Made(const platform::FileIdentity& identity) const {
    return std::any_of(m_made.begin(), m_made.end(),
                       [&](const Output& made) { return made.identity == identity; });
}

std::optional<platform::FileError> OutputLedger::Check(const std::string& path) const {
    const std::optional<platform::FileIdentity> identity = platform::IdentityOfPath(path);
    if (!identity) return std::nullopt;
    // When no identity was given for the current input, every input is checked.
    if (identity != m_inputIdentity) {
        for (const Input& input : m_inputs) {
            if (input.identity != *identity) continue;
            return platform::FileError{
                path, 0,
                OutputOverInputReason(input.path == path ? std::string() : input.path, m_input)};
        }
    }
    for (const Output& made : m_made) {
        // Outputs of the current input may be replaced, so one text's sections can overwrite each
        // other.
        if (made.identity == *identity && made.input != m_input) {
            return platform::FileError{path, 0, MadeByThisCommandReason(made.input)};
        }
    }
    return std::nullopt;
}

}  // namespace tavrel
