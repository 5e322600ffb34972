#include "runs/run_output.h"

#include <algorithm>
#include <cstring>

#include "runs/output_ledger.h"

namespace tavrel {

RunOutput::RunOutput(std::string folder, std::vector<platform::FileIdentity> protect,
                     RunResult& result)
    : m_folder(std::move(folder)), m_protect(std::move(protect)), m_result(result) {}

void RunOutput::Reserve(std::size_t bytes) {
    m_buffer = std::make_unique<platform::WriteBuffer>(bytes);
}

void RunOutput::Release() {
    m_file.Discard();
    m_buffer.reset();
}

void RunOutput::Fail(FileAction action, platform::FileError error) {
    m_file.Discard();
    m_result.error = RunError{action, std::move(error)};
}

bool RunOutput::Open(const std::string& name, unsigned mode) {
    m_name = name;
    m_askedName = name;
    m_keptBeside = false;
    if (m_target) {
        m_name = m_target->shown;
        m_buffer->Restart();
        if (m_target->Direct()) return true;
        if (auto error = platform::OutputFile::Create(platform::FolderOf(m_target->typed),
                                                      platform::FileNameOf(m_target->typed),
                                                      m_protect, m_file, mode)) {
            Fail(FileAction::kOpen, *error);
            return false;
        }
        return true;
    }
    if (m_ledger) {
        if (auto refused = m_ledger->Check(platform::JoinPath(m_folder, name))) {
            Fail(FileAction::kOpen, *refused);
            return false;
        }
    }
    if (auto error = platform::OutputFile::Create(m_folder, name, m_protect, m_file, mode)) {
        Fail(FileAction::kOpen, *error);
        return false;
    }
    m_buffer->Restart();
    return true;
}

bool RunOutput::Flush() {
    const std::size_t size = m_buffer->PendingSize();
    if (size == 0) return true;
    auto error = m_target && m_target->Direct()
                     ? platform::detail::WriteAll(m_target->descriptor, m_buffer->Pending(), size,
                                                  m_target->shown)
                     : m_file.Write(m_buffer->Pending(), size);
    m_buffer->Drained();
    if (error) {
        Fail(FileAction::kWrite, *error);
        return false;
    }
    return true;
}

bool RunOutput::Append(const char* data, std::size_t size) {
    if (m_buffer->Room() < size && !Flush()) return false;
    std::memcpy(m_buffer->Tail(), data, size);
    m_buffer->Advance(size);
    return true;
}

bool RunOutput::Finish(bool incomplete, bool suspect) {
    if (!Flush()) return false;
    if (m_target && m_target->Direct()) {
        m_result.created.push_back(m_target->shown);
        return true;
    }
    std::string path = m_file.Path();
    const std::string asked = path;
    if (suspect && !incomplete) {
        // Kept beside a file of the user's, as an incomplete output is; an output of this run
        // is replaced, as a later section of a text replaces an earlier one.
        const std::optional<platform::FileIdentity> there = platform::IdentityOfPath(path);
        incomplete = there && std::find(m_made.begin(), m_made.end(), *there) == m_made.end();
    }
    if (auto error = incomplete ? m_file.CommitIncomplete(path) : m_file.Commit()) {
        Fail(FileAction::kWrite, *error);
        return false;
    }
    if (path != asked) {
        m_keptBeside = true;
        m_name = platform::FileNameOf(path);
    }
    m_result.created.push_back(path);
    if (auto identity = platform::IdentityOfPath(path)) m_made.push_back(*identity);
    if (m_ledger) m_ledger->Record(path);
    return true;
}

}  // namespace tavrel
