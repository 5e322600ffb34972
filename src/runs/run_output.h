// The output half that both runs share: the output file that appears under its name only when
// finished, the write buffer that codecs fill in place, and the fail / flush / finish steps.
// Failures are recorded in the run's result; a failed output is discarded.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "platform/write_buffer.h"
#include "runs/output_target.h"
#include "runs/replace_question.h"
#include "runs/run_result.h"

namespace tavrel {

class OutputLedger;

class RunOutput {
  public:
    // Outputs go into `folder` ("" is the current folder) and never replace a file listed in
    // `protect`; failures are recorded in `result`.
    RunOutput(std::string folder, std::vector<platform::FileIdentity> protect, RunResult& result);
    ~RunOutput();
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // The command's record of earlier outputs (none: a run on its own).
    void SetLedger(OutputLedger* ledger) { m_ledger = ledger; }
    // Asked before a finished output replaces a file that neither this run nor its command
    // made (none: the output replaces it).
    void SetReplaceQuestion(ReplaceQuestion* question) { m_question = question; }
    // Every byte goes to the one output the user named, whatever name the run gives.
    void SetTarget(OutputTarget* target) { m_target = target; }
    bool HasTarget() const { return m_target != nullptr; }

    // Takes a buffer of at least `bytes` for the run's length; Release gives it back.
    void Reserve(std::size_t bytes);
    void Release();

    // Prepares the output `name` (no folder in it), to be given the permission bits `mode`
    // less the umask. False, and the error recorded, on failure.
    bool Open(const std::string& name, unsigned mode = platform::kNewFileMode);

    char* Tail() const { return m_buffer->Tail(); }
    std::size_t Room() const { return m_buffer->Room(); }
    void Advance(std::size_t count) { m_buffer->Advance(count); }

    // Writes what the buffer holds, with one call.
    bool Flush();

    // Sums the CRC-32 of the bytes put at Tail() from now on, until the output is opened again
    // or finished. Each full block is summed while it is written (on another processor where
    // the machine has one), and the sum is done before the block's memory is used again.
    void StartCrc();
    // The CRC-32 of the bytes put in since StartCrc (0 when no sum was started): the rest of
    // them are summed now.
    std::uint32_t Crc();
    // Puts bytes into the buffer, flushing it first when they don't fit.
    bool Append(const char* data, std::size_t size);
    // Writes the rest and gives the file its name; the path is added to the result's list.
    // An incomplete output never replaces an existing file: it is kept beside it under a
    // free name, which Name() then gives.
    bool Finish(bool incomplete = false);
    // Whether the last output finished went under a name of its own beside an existing file.
    bool KeptBeside() const { return m_keptBeside; }
    // The name the output was asked for (Name() may differ once it was kept beside).
    const std::string& AskedName() const { return m_askedName; }
    // How the last output finished took its name, once it has one (a held output: once it is
    // settled).
    NameOutcome Outcome() const { return m_outcome; }

    // A run whose text is checked beside it (a join) can only tell at its end whether its
    // outputs may replace files: from then on, Finish holds back each complete output whose
    // name is taken by a file this run did not make, and the run settles them at its end.
    // Outputs whose name is free, or holds an output of this run, take it at once.
    void HoldReplacements() { m_holding = true; }
    // Whether the output last finished was held back (its name is not yet given).
    bool LastHeld() const { return m_lastHeld; }
    // What a held output became: the name shown for it, the name it was asked for, whether it
    // was kept beside the file that has that name, and whether it was given a name at all.
    struct Settled {
        std::string name;
        std::string asked;
        bool kept_beside = false;
        bool created = false;
        NameOutcome outcome = NameOutcome::kFree;
    };
    // Gives the held outputs their names, in the order they were finished: each replaces the
    // file that has its name when `replace`, and is kept beside it otherwise.
    std::vector<Settled> SettleHeld(bool replace);
    // Drops the held outputs: nothing of theirs is created.
    void DropHeld();

    // Drops an output that was not finished; the folder is left as it was.
    void Discard() { m_file.Discard(); }

    // The name of the output last opened, as the log shows it.
    const std::string& Name() const { return m_name; }
    // Where the output last opened is, as the user can find it: the user's own name for it, or
    // `name` in the run's folder.
    std::string Shown(const std::string& name) const {
        return m_target ? name : platform::JoinPath(m_folder, name);
    }

  private:
    void Fail(FileAction action, platform::FileError error);
    // Prepares m_file as `name` in `folder`. False, and the error recorded, on failure.
    bool Create(const std::string& folder, const std::string& name, unsigned mode);
    // Gives m_file its name; the path goes to the result's list at `slot` (none: the end).
    bool Commit(bool incomplete, std::optional<std::size_t> slot = std::nullopt);
    // Whether a file that neither this run nor its command made has the name `path`.
    bool TakenByAnother(const std::string& path) const;
    void DropEmptyCreated();

    struct Held {
        platform::OutputFile file;
        std::string name;
        std::string asked;
        std::size_t slot;  // its place in the result's list of created paths
    };

    std::string m_folder;
    std::vector<platform::FileIdentity> m_protect;
    RunResult& m_result;
    platform::OutputFile m_file;
    std::string m_name;
    std::string m_askedName;
    std::vector<platform::FileIdentity> m_made;  // the outputs this run has given names
    bool m_keptBeside = false;
    NameOutcome m_outcome = NameOutcome::kFree;
    bool m_holding = false;
    bool m_lastHeld = false;
    std::vector<Held> m_held;
    std::unique_ptr<platform::WriteBuffer> m_buffer;
    // The sum StartCrc started: whether it runs, its value so far, and where in the buffer the
    // bytes not yet in it begin.
    bool m_summing = false;
    std::uint32_t m_crc = 0;
    const char* m_sumFrom = nullptr;
    OutputLedger* m_ledger = nullptr;
    OutputTarget* m_target = nullptr;
    ReplaceQuestion* m_question = nullptr;
};

}  // namespace tavrel
