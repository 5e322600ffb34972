// The commands of a scene run the two ways a user meets them: the core's runs in this process,
// as the window drives them (with a Progress that can cancel and an input that can misbehave),
// and tavrel-cli as a process of its own (which can be run as another user, or killed).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fault_scene.h"
#include "runs/progress.h"
#include "runs/run_options.h"

namespace tavrel::faults {

struct Outcome {
    bool finished = true;    // ended by itself: no crash, no hang, no usage error
    bool killed = false;     // killed on purpose, part way
    bool failed = false;     // an error or an incomplete output was reported
    bool cancelled = false;  // the run saw the Cancel
    std::string messages;    // what the user is shown: log lines, warnings, errors
};

// Asks for Cancel at the k-th query, counted from 1; never when k is 0. Counts the queries.
class CancelAt final : public Progress {
  public:
    explicit CancelAt(std::int64_t k) : k_(k) {}
    void SetRange(std::int64_t, std::int64_t) override {}
    void StepIt(std::int64_t) override {}
    void SetPos(std::int64_t) override {}
    bool IsCancelRequested() override { return ++queries_ == k_; }
    std::int64_t Queries() const { return queries_; }

  private:
    std::int64_t k_;
    std::int64_t queries_ = 0;
};

// What happens to an input (for the join: the second part) once half of it has been read.
enum class InputFault { kNone, kVanishes, kShrinks };

struct InProcessSetup {
    RunOptions options;
    Progress* progress = nullptr;  // nullptr: one that never cancels
    InputFault input_fault = InputFault::kNone;
};

Outcome RunInProcess(const Scene& scene, const InProcessSetup& setup);

struct CliSetup {
    // Drop to the unprivileged user "nobody" first, and run a copy of the command in a folder
    // of the scene's own, which nobody can reach wherever the build lies.
    bool as_nobody = false;
    // Kill the process once it has read this many bytes.
    std::optional<std::uint64_t> kill_after_reading;
    // Run the command in a mount namespace of its own with an empty file system over /proc
    // (needs CanHideProc).
    bool without_proc = false;
    std::optional<mode_t> umask;  // the command's umask, when set
};

// Whether a command can be run without /proc here: root, mount namespaces available, and a
// command that starts without /proc (a sanitized build reads its memory map there).
bool CanHideProc();

Outcome RunCli(const Scene& scene, const CliSetup& setup);

}  // namespace tavrel::faults
