#include "runs/run_output.h"

#include <algorithm>
#include <cstring>

#include "codec/crc32.h"
#include "runs/output_ledger.h"

namespace tavrel {

RunOutput::RunOutput(std::string folder, std::vector<platform::FileIdentity> protect,
                     RunResult& result)
    : m_folder(std::move(folder)), m_protect(std::move(protect)), m_result(result) {}

RunOutput::~RunOutput() = default;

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
    m_summing = false;
    m_crc = 0;
    m_name = name;
    m_askedName = name;
    m_keptBeside = false;
    if (m_target) {
        // The user's name stands for the output everywhere the log names it, as the file kept
        // beside and as the file that was left as it is.
        m_name = m_target->Shown();
        m_askedName = m_target->Shown();
        m_buffer->Restart();
        if (m_target->Direct()) return true;
        return Create(platform::FolderOf(m_target->Typed()),
                      platform::FileNameOf(m_target->Typed()), mode);
    }
    if (m_ledger) {
        if (auto refused = m_ledger->Check(platform::JoinPath(m_folder, name))) {
            Fail(FileAction::kOpen, *refused);
            return false;
        }
    }
    if (!Create(m_folder, name, mode)) return false;
    m_buffer->Restart();
    return true;
}

bool RunOutput::Create(const std::string& folder, const std::string& name, unsigned mode) {
    auto file = platform::OutputFile::Create(folder, name, m_protect, mode);
    if (!file) {
        Fail(FileAction::kOpen, file.Error());
        return false;
    }
    m_file = std::move(*file);
    return true;
}

bool RunOutput::Flush() {
    const std::size_t size = m_buffer->PendingSize();
    if (size == 0) return true;
    // The bytes not yet summed are summed as the block goes out, before the buffer is filled
    // again. (Summing them on a second thread beside the write measured no faster: the sums
    // cost memory bandwidth the decode needs as much.)
    if (m_summing && Tail() > m_sumFrom)
        m_crc = Crc32(m_sumFrom, static_cast<std::size_t>(Tail() - m_sumFrom), m_crc);
    auto written = m_target && m_target->Direct()
                       ? m_target->DirectFile().Write(m_buffer->Pending(), size)
                       : m_file.Write(m_buffer->Pending(), size);
    m_buffer->Drained();
    m_sumFrom = Tail();
    if (!written) {
        Fail(FileAction::kWrite, written.Error());
        return false;
    }
    return true;
}

void RunOutput::StartCrc() {
    m_summing = true;
    m_crc = 0;
    m_sumFrom = Tail();
}

std::uint32_t RunOutput::Crc() {
    if (!m_summing) return m_crc;
    m_crc = Crc32(m_sumFrom, static_cast<std::size_t>(Tail() - m_sumFrom), m_crc);
    m_sumFrom = Tail();
    return m_crc;
}

bool RunOutput::Append(const char* data, std::size_t size) {
    if (size == 0) return true;  // an empty piece may come with no data at all
    if (m_buffer->Room() < size && !Flush()) return false;
    std::memcpy(m_buffer->Tail(), data, size);
    m_buffer->Advance(size);
    return true;
}

bool RunOutput::TakenByAnother(const std::string& path) const {
    const std::optional<platform::FileIdentity> there = platform::IdentityOfPath(path);
    return there && std::find(m_made.begin(), m_made.end(), *there) == m_made.end() &&
           !(m_ledger && m_ledger->Made(*there));
}

bool RunOutput::Finish(bool incomplete) {
    // A sum still wanted was taken before; the last block needs none.
    m_summing = false;
    m_lastHeld = false;
    m_outcome = NameOutcome::kFree;
    if (!Flush()) return false;
    if (m_target && m_target->Direct()) {
        m_result.created.push_back(m_target->Shown());
        return true;
    }
    if (m_holding && !incomplete && TakenByAnother(m_file.Path())) {
        // Parked, so that any number of outputs may wait without holding a handle each.
        if (auto parked = m_file.Park(); !parked) {
            Fail(FileAction::kWrite, parked.Error());
            return false;
        }
        m_held.push_back(Held{std::move(m_file), m_name, m_askedName, m_result.created.size()});
        m_result.created.emplace_back();  // its place, kept until it is settled
        m_lastHeld = true;
        return true;
    }
    return Commit(incomplete);
}

bool RunOutput::Commit(bool incomplete, std::optional<std::size_t> slot) {
    std::string path = m_file.Path();
    const std::string asked = path;
    m_outcome = NameOutcome::kFree;
    // The output the user named replaces what is there, as asked.
    if (!incomplete && !m_target && TakenByAnother(path)) {
        const ReplaceChoice choice =
            m_question ? m_question->AskReplace(path) : ReplaceChoice::kReplace;
        if (choice == ReplaceChoice::kSkip) {
            m_file.Discard();
            m_outcome = NameOutcome::kSkipped;
            return true;  // its slot in the list, if any, stays empty and is dropped
        }
        m_outcome =
            choice == ReplaceChoice::kKeepBoth ? NameOutcome::kKeptBoth : NameOutcome::kReplaced;
    }
    std::optional<platform::FileError> error;
    if (incomplete || m_outcome == NameOutcome::kKeptBoth) {
        auto committed = incomplete ? m_file.CommitIncomplete() : m_file.CommitNumbered();
        if (committed) path = *committed;
        if (!committed) error = committed.Error();
    } else if (auto committed = m_file.Commit(); !committed) {
        error = committed.Error();
    }
    if (error) {
        m_outcome = NameOutcome::kFree;
        Fail(FileAction::kWrite, *error);
        return false;
    }
    if (path != asked) {
        m_keptBeside = incomplete;
        // Beside the user's output, in the folder the user named it in.
        m_name = m_target ? platform::JoinPath(platform::FolderOf(m_target->Typed()),
                                               platform::FileNameOf(path))
                          : platform::FileNameOf(path);
    }
    if (slot) {
        m_result.created[*slot] = path;
    } else {
        m_result.created.push_back(path);
    }
    if (auto identity = platform::IdentityOfPath(path)) m_made.push_back(*identity);
    if (m_ledger) m_ledger->Record(path);
    return true;
}

std::vector<RunOutput::Settled> RunOutput::SettleHeld(bool replace) {
    std::vector<Settled> settled;
    for (Held& held : m_held) {
        m_file = std::move(held.file);
        m_name = held.name;
        m_askedName = held.asked;
        m_keptBeside = false;
        // A file of this run's own (an earlier held output of the same name) is replaced, as
        // a later section of a text replaces an earlier one.
        const bool keep = !replace && TakenByAnother(m_file.Path());
        const bool committed = Commit(keep, held.slot);
        const bool created = committed && m_outcome != NameOutcome::kSkipped;
        settled.push_back(Settled{m_name, m_askedName, m_keptBeside, created, m_outcome});
    }
    m_held.clear();
    DropEmptyCreated();
    return settled;
}

void RunOutput::DropHeld() {
    m_held.clear();
    DropEmptyCreated();
}

void RunOutput::DropEmptyCreated() {
    std::erase(m_result.created, std::string());
}

}  // namespace tavrel
