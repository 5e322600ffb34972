// Faults from outside, each tried against Encode, Encode in parts, Decode and the join of
// Decode Multipart. Whatever happens, the user is told what went wrong, nothing crashes or
// hangs, every file the user had is as it was (unless it is the output that was asked for),
// and no file is left that is neither complete nor reported as incomplete.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "damage_check.h"
#include "fault_runs.h"
#include "fault_scene.h"
#include "platform/file.h"
#include "platform/output_file.h"
#include "platform/test_hooks.h"
#include "runs/run_options.h"
#include "runs/texts.h"

namespace tavrel::faults {

void PrintTo(Op op, std::ostream* out) {
    *out << OpName(op);
}

namespace {

using ::testing::HasSubstr;

enum class Fault {
    kDiskFull,
    kWriteError,
    kReadOnlyFolder,
    kUnwritableFolder,
    kFifoAtOutput,
    kLiveLinkAtOutput,
    kDanglingLinkAtOutput,
    kFolderAtOutput,
    kInputVanishes,
    kInputShrinks,
    kCancelAtEveryStep,
    kKilledPartWay,
    kNoProc,
    kNoProcOverExisting,
    kReadOnlyExistingOutput,
    kUmask,
    kStaleTemporary,
};

struct FaultRow {
    const char* name;
    Fault fault;
    DataSize size;
    // What the user must be told by Encode, EncodeParts, Decode and Join; "" where the command
    // must succeed. Left out where it depends on how the fault could be made (see Prepare),
    // and for Cancel and kill, which are judged by their outputs alone.
    std::array<const char*, 4> told;
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

constexpr const char* kNoSpace = "No space left on device";
constexpr const char* kShorter = "became shorter while it was read";
constexpr const char* kLink = "is a symbolic link; it was left as it is";
constexpr const char* kFifo = "is not a regular file; it was left as it is";
constexpr const char* kDenied = "Permission denied";

const FaultRow kRows[] = {
    {"DiskFull", Fault::kDiskFull, DataSize::kMedium, {kNoSpace, kNoSpace, kNoSpace, kNoSpace}},
    {"WriteError",
     Fault::kWriteError,
     DataSize::kMedium,
     {"Input/output error", "Input/output error", "Input/output error", "Input/output error"}},
    {"ReadOnlyFolder", Fault::kReadOnlyFolder, DataSize::kMedium, {}},
    {"UnwritableFolder", Fault::kUnwritableFolder, DataSize::kMedium, {}},
    {"FifoAtOutput", Fault::kFifoAtOutput, DataSize::kMedium, {kFifo, kFifo, kFifo, kFifo}},
    {"LiveLinkAtOutput", Fault::kLiveLinkAtOutput, DataSize::kMedium, {kLink, kLink, kLink, kLink}},
    {"DanglingLinkAtOutput",
     Fault::kDanglingLinkAtOutput,
     DataSize::kMedium,
     {kLink, kLink, kLink, kLink}},
    {"FolderAtOutput",
     Fault::kFolderAtOutput,
     DataSize::kMedium,
     {"is a folder", "is a folder", "is a folder", "is a folder"}},
    {"InputVanishes", Fault::kInputVanishes, DataSize::kMedium, {"", "", "", ""}},
    {"InputShrinks",
     Fault::kInputShrinks,
     DataSize::kMedium,
     {kShorter, kShorter, kShorter, kShorter}},
    {"CancelAtEveryStep", Fault::kCancelAtEveryStep, DataSize::kSmall, {}},
    {"KilledPartWay", Fault::kKilledPartWay, DataSize::kLarge, {}},
    {"NoProc", Fault::kNoProc, DataSize::kMedium, {"", "", "", ""}},
    {"NoProcOverExisting", Fault::kNoProcOverExisting, DataSize::kMedium, {"", "", "", ""}},
    {"ReadOnlyExistingOutput",
     Fault::kReadOnlyExistingOutput,
     DataSize::kMedium,
     {kDenied, kDenied, kDenied, kDenied}},
    {"Umask", Fault::kUmask, DataSize::kMedium, {"", "", "", ""}},
    {"StaleTemporary", Fault::kStaleTemporary, DataSize::kMedium, {"", "", "", ""}},
};

// How a row's fault is set up in a scene, and how its command is run there.
struct Plan {
    bool in_process = false;
    InProcessSetup in_process_setup;
    CliSetup cli_setup;
    int inject_write_errno = 0;  // in process: fail a write with this errno
    std::string told;       // overrides the row's text where the fault had to be made otherwise
    std::string skip;       // why the fault can't be made here
    std::string faulted;    // a file (below root) that the fault itself put there
    std::string kept;       // an output's name (below root) that must stay as it was
    unsigned new_mode = 0;  // when set, the permission bits every new output must have
};

// Small reads and chunks, so that a fault part way lands between reads.
RunOptions SmallSteps() {
    RunOptions options;
    options.chunk_lines = 16;
    options.block_bytes = 4096;
    return options;
}

// A process number that is no longer alive.
pid_t DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

Plan Prepare(Scene& scene, Fault fault) {
    Plan plan;
    const std::string obstacle = scene.Work() + "/" + scene.ObstacleName();
    switch (fault) {
        case Fault::kDiskFull:
            if (scene.MountWork()) {
                scene.WriteInputs();
                // Room for a part of the output only.
                if (!scene.LimitWorkSpace(scene.Data().size() / 2))
                    plan.skip = "the tmpfs could not be resized";
            } else {
                // Without a file system to fill, the write fails as a full disk fails it.
                scene.WriteInputs();
                plan.in_process = true;
                plan.inject_write_errno = ENOSPC;
            }
            break;
        case Fault::kWriteError:
            scene.WriteInputs();
            plan.in_process = true;
            plan.inject_write_errno = EIO;
            break;
        case Fault::kReadOnlyFolder:
            if (scene.MountWork()) {
                scene.WriteInputs();
                if (!scene.RemountWorkReadOnly())
                    plan.skip = "the tmpfs could not be made read-only";
                plan.told = "Read-only file system";
            } else if (::geteuid() != 0) {
                scene.WriteInputs();
                ::chmod(scene.Work().c_str(), 0555);
                plan.told = "Permission denied";
            } else {
                plan.skip = "running as root without mounts: no folder can be made read-only";
            }
            break;
        case Fault::kUnwritableFolder:
            scene.WriteInputs();
            plan.told = "Permission denied";
            if (::geteuid() == 0) {
                // Root writes anywhere; the command runs as an ordinary user instead.
                plan.cli_setup.as_nobody = true;
            } else {
                ::chmod(scene.Work().c_str(), 0555);
            }
            break;
        case Fault::kFifoAtOutput:
            scene.WriteInputs();
            if (::mkfifo(obstacle.c_str(), 0644) != 0) plan.skip = std::strerror(errno);
            break;
        case Fault::kLiveLinkAtOutput:
            scene.WriteInputs();
            WriteFile(scene.Elsewhere() + "/target.txt", "What the link points to.\n");
            if (::symlink((scene.Elsewhere() + "/target.txt").c_str(), obstacle.c_str()) != 0) {
                plan.skip = std::strerror(errno);
            }
            break;
        case Fault::kDanglingLinkAtOutput:
            scene.WriteInputs();
            if (::symlink((scene.Elsewhere() + "/missing").c_str(), obstacle.c_str()) != 0) {
                plan.skip = std::strerror(errno);
            }
            break;
        case Fault::kFolderAtOutput:
            scene.WriteInputs();
            ::mkdir(obstacle.c_str(), 0755);
            WriteFile(obstacle + "/inside.txt", "A file in the folder.\n");
            break;
        case Fault::kInputVanishes:
        case Fault::kInputShrinks:
            scene.WriteInputs();
            plan.in_process = true;
            plan.in_process_setup.options = SmallSteps();
            plan.in_process_setup.input_fault =
                fault == Fault::kInputVanishes ? InputFault::kVanishes : InputFault::kShrinks;
            break;
        case Fault::kCancelAtEveryStep:
            scene.WriteInputs();
            plan.in_process = true;
            plan.in_process_setup.options.chunk_lines = 1;
            break;
        case Fault::kKilledPartWay: {
            scene.WriteInputs();
            std::uint64_t input_bytes = 0;
            for (const std::string& input : scene.Inputs()) {
                struct stat st {};
                ::stat(input.c_str(), &st);
                input_bytes += static_cast<std::uint64_t>(st.st_size);
            }
            // Half way through the work: every command reads its inputs once (a join reads
            // straight through its parts).
            plan.cli_setup.kill_after_reading = input_bytes / 2;
            break;
        }
        case Fault::kNoProc:
        case Fault::kNoProcOverExisting:
            // As in a container or chroot without /proc: outputs are named otherwise.
            scene.WriteInputs();
            if (fault == Fault::kNoProcOverExisting)
                WriteFile(obstacle, "An older file of the output's name.\n");
            if (!CanHideProc())
                plan.skip = "/proc can only be hidden as root, in a mount namespace, unsanitized";
            plan.cli_setup.without_proc = true;
            break;
        case Fault::kReadOnlyExistingOutput:
            // The user may not write the file, though the folder would let them replace it.
            scene.WriteInputs();
            WriteFile(obstacle, "The user's read-only file.\n");
            ::chmod(obstacle.c_str(), 0444);
            ::chmod(scene.Work().c_str(), 0777);
            plan.kept = obstacle.substr(scene.root().size() + 1);
            // Root may write anything; the command runs as an ordinary user instead.
            plan.cli_setup.as_nobody = ::geteuid() == 0;
            break;
        case Fault::kUmask:
            scene.WriteInputs();
            plan.cli_setup.umask = 027;
            plan.new_mode = 0640;
            break;
        case Fault::kStaleTemporary: {
            // What a process killed between naming a finished output and moving it over the
            // old one leaves behind; the next command in the folder removes it.
            scene.WriteInputs();
            const std::string stale =
                "/" + platform::detail::TemporaryName(DeadPid(), "00000000000000d1");
            WriteFile(scene.Work() + stale, EncodedText(scene.DataName(), scene.Data()));
            plan.faulted = "work" + stale;
            break;
        }
    }
    return plan;
}

Outcome RunPlan(const Scene& scene, const Plan& plan) {
    if (!plan.in_process) return RunCli(scene, plan.cli_setup);
    std::optional<platform::hooks::ScopedWriteFailure> failing_writes;
    if (plan.inject_write_errno != 0) failing_writes.emplace(20000, plan.inject_write_errno);
    return RunInProcess(scene, plan.in_process_setup);
}

class Faults : public ::testing::TestWithParam<std::tuple<FaultRow, Op>> {};

void ExpectTold(const Outcome& outcome, const std::string& told) {
    EXPECT_TRUE(outcome.finished) << "crashed, hung or misused:\n" << outcome.messages;
    if (told.empty()) {
        EXPECT_FALSE(outcome.failed) << outcome.messages;
    } else {
        EXPECT_TRUE(outcome.failed) << "the failure was shown as success:\n" << outcome.messages;
        EXPECT_THAT(outcome.messages, HasSubstr(told));
    }
}

// Cancel at the first query, the second, ... and once past the last, where the run finishes.
// The command is killed once it has read half its input. The watcher polls what the process
// has read; a fast command on a busy machine can finish between two looks, so a scene that
// ended before the kill is set up again, a few times at most.
void KilledPartWay(Op op, DataSize size) {
    std::string finished;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Scene scene(op, size);
        const Plan plan = Prepare(scene, Fault::kKilledPartWay);
        const Snapshot before = scene.Take();
        const Outcome outcome = RunPlan(scene, plan);
        if (outcome.killed) {
            // Nothing could report what was cut short; the outputs are judged alone.
            ExpectNoDamage(scene, before, outcome, false);
            return;
        }
        finished += outcome.messages;
    }
    FAIL() << "the command ended before it could be killed, three times:\n" << finished;
}

void CancelAtEveryStep(Op op) {
    std::int64_t queries = 0;
    {
        Scene scene(op, DataSize::kSmall);
        const Plan plan = Prepare(scene, Fault::kCancelAtEveryStep);
        CancelAt counter(0);
        InProcessSetup setup = plan.in_process_setup;
        setup.progress = &counter;
        ExpectTold(RunInProcess(scene, setup), "");
        queries = counter.Queries();
        // A chunk of one line is at most 80 characters and a line end: the run asks at least
        // that often, however long its lines.
        std::uint64_t input_bytes = 0;
        for (const std::string& input : scene.Inputs()) input_bytes += ReadFile(input)->size();
        ASSERT_GE(static_cast<std::uint64_t>(queries), input_bytes / 82);
    }
    for (std::int64_t k = 1; k <= queries + 1 && !::testing::Test::HasFailure(); ++k) {
        SCOPED_TRACE("Cancel at query " + std::to_string(k) + " of " + std::to_string(queries));
        Scene scene(op, DataSize::kSmall);
        Plan plan = Prepare(scene, Fault::kCancelAtEveryStep);
        const Snapshot before = scene.Take();
        CancelAt cancel(k);
        plan.in_process_setup.progress = &cancel;
        const Outcome outcome = RunInProcess(scene, plan.in_process_setup);
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.cancelled, k <= queries);
        if (k > queries) {
            EXPECT_FALSE(outcome.failed) << outcome.messages;
        }
        ExpectNoDamage(scene, before, outcome, true);
    }
}

TEST_P(Faults, UserIsToldAndNothingIsLost) {
    const auto& [row, op] = GetParam();
    if (row.fault == Fault::kCancelAtEveryStep) return CancelAtEveryStep(op);

    if (row.fault == Fault::kKilledPartWay) return KilledPartWay(op, row.size);

    Scene scene(op, row.size);
    const Plan plan = Prepare(scene, row.fault);
    if (!plan.skip.empty()) GTEST_SKIP() << plan.skip;
    const Snapshot before = scene.Take();
    const Outcome outcome = RunPlan(scene, plan);
    const std::size_t column = static_cast<std::size_t>(op);
    const std::string told = !plan.told.empty() ? plan.told : row.told[column];
    ExpectTold(outcome, told);
    if (!told.empty()) {
        // The message names the file concerned: by its path in the folder the fault hit, or as the
        // log names an output.
        EXPECT_THAT(outcome.messages,
                    ::testing::AnyOf(HasSubstr(scene.Work()), HasSubstr(scene.ObstacleName())));
    }
    const bool input_changed =
        row.fault == Fault::kInputVanishes || row.fault == Fault::kInputShrinks;
    const std::string faulted =
        input_changed ? scene.Inputs()[op == Op::kJoin ? 1 : 0].substr(scene.root().size() + 1)
                      : plan.faulted;
    ExpectNoDamage(scene, before, outcome, true, faulted);
    const Snapshot after = scene.Take();
    if (!plan.faulted.empty()) {
        EXPECT_EQ(0u, after.count(plan.faulted)) << plan.faulted << " was left";
    }
    if (!plan.kept.empty()) {
        ASSERT_EQ(1u, after.count(plan.kept));
        EXPECT_EQ(before.at(plan.kept), after.at(plan.kept)) << plan.kept << " was replaced";
    }
    if (plan.new_mode != 0) {
        int checked = 0;
        for (const auto& [path, entry] : after) {
            const auto old = before.find(path);
            if (entry.kind != 'f' || (old != before.end() && old->second == entry)) continue;
            struct stat st {};
            ASSERT_EQ(0, ::stat((scene.root() + "/" + path).c_str(), &st));
            EXPECT_EQ(plan.new_mode, st.st_mode & 07777) << path << std::oct << " " << st.st_mode;
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<FaultRow, Op>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + OpName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Rows, Faults,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Op::kEncode, Op::kEncodeParts,
                                                              Op::kDecode, Op::kJoin)),
                         RowName);

}  // namespace
}  // namespace tavrel::faults
