/*
 * Runs a scene's command and gathers what the user was told into an Outcome. RunInProcess drives
 * DecodeRun or EncodeRun directly. Its input is wrapped in a MisbehavingFile that unlinks or
 * shrinks the file once half of it has been read; a join reads its parts as one text. RunCli forks
 * and execs the command-line program, optionally as nobody, with a umask, or without /proc. It
 * polls the child, kills it past the hang limit or after it has read a set number of bytes, and
 * maps its exit to finished, failed and killed. CanHideProc tells callers whether a run without
 * /proc can be set up here.
 */
#include "fault_runs.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/log_sink.h"
#include "runs/part_join.h"

namespace tavrel::faults {

namespace {

// A process that runs longer than this has hung.
constexpr auto kHangLimit = std::chrono::seconds(120);

class TextLog final : public LogSink {
  public:
    // Each line is ended with a newline, and the whole text becomes outcome.messages.
    void AddLogLine(std::string line) override { text += line + "\n"; }
    std::string text;
};

// A file that reads in small pieces and, once half of it is read, is unlinked or cut to a
// third of its size under the reader, as another program might do.
class MisbehavingFile final : public platform::File {
  public:
    // size_ is taken once at open, so the halfway point and the one-third cut rest on the original
    // size even after the file changes.
    MisbehavingFile(platform::File&& file, InputFault fault)
        : platform::File(std::move(file)), fault_(fault), size_(Size()) {}

    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override {
        // The check comes before the read. A 9000-byte file read 4096 at a time has read 8192 ≥
        // 4500 after two reads, so the fault fires before the third read; cut to 3000 bytes, that
        // third read then returns nothing. An empty file fires on the first read, because 0 ≥ 0.
        if (!fired_ && fault_ != InputFault::kNone && read_ >= size_ / 2) {
            fired_ = true;
            if (fault_ == InputFault::kVanishes) ::unlink(Path().c_str());
            if (fault_ == InputFault::kShrinks)
                (void)::truncate(Path().c_str(), static_cast<off_t>(size_ / 3));
        }
        // Reads are capped at 4096 bytes so the halfway point is reached over several reads rather
        // than within one.
        const auto got = platform::File::Read(buffer, std::min<std::size_t>(size, 4096));
        if (got) read_ += *got;
        return got;
    }

  private:
    InputFault fault_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    bool fired_ = false;
};

void Report(Outcome& outcome, const std::string& line) {
    // Empty lines are skipped, so an empty error message adds nothing.
    if (!line.empty()) outcome.messages += line + "\n";
}

Outcome Decode(platform::ByteSource& input, std::uint64_t size, const std::string& folder,
               std::vector<platform::FileIdentity> protect, Progress& progress,
               const RunOptions& options) {
    Outcome outcome;
    TextLog log;
    DecodeRun run(input, size, folder, log, progress, std::move(protect), options);
    run.RunDecode();
    outcome.messages = log.text;
    // The error message, if any, follows the log lines. failed is set whenever the result is not
    // complete, including after a cancel.
    if (run.Result().error) Report(outcome, ErrorMessage(*run.Result().error));
    outcome.cancelled = run.Result().cancelled;
    outcome.failed = !run.Result().Complete();
    return outcome;
}

}  // namespace

Outcome RunInProcess(const Scene& scene, const InProcessSetup& setup) {
    NoProgress quiet;
    Progress& progress = setup.progress ? *setup.progress : quiet;
    const std::vector<std::string> inputs = scene.Inputs();
    Outcome outcome;
    if (scene.op() == Op::kJoin) {
        // The parts read as one text; the second one misbehaves. A join that can't be read
        // whole creates nothing.
        PartsSource joined;
        // A part that can't be opened ends the run before any decoding, so nothing is created.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            auto opened = platform::File::OpenRead(inputs[i]);
            if (!opened) {
                outcome.failed = true;
                Report(outcome, ErrorMessage(RunError{FileAction::kOpen, opened.Error()}));
                return outcome;
            }
            auto part = std::make_unique<platform::File>(std::move(*opened));
            // Only the second input is wrapped, so a join of a single part never misbehaves.
            if (i == 1) {
                part = std::make_unique<MisbehavingFile>(std::move(*part), setup.input_fault);
            }
            joined.Add(std::move(part));
        }
        RunOptions options = setup.options;
        // This overrides whatever setup.options sets, for joins only.
        options.keep_section_on_read_error = false;
        return Decode(joined, joined.Size(), scene.Work(), joined.Identities(), progress, options);
    }

    auto file = platform::File::OpenRead(inputs.front());
    if (!file) {
        outcome.failed = true;
        Report(outcome, file.Error().Describe());
        return outcome;
    }
    MisbehavingFile input(std::move(*file), setup.input_fault);
    const std::uint64_t size = input.Size();
    if (scene.op() == Op::kDecode) {
        return Decode(input, size, scene.Work(), platform::ProtectedIdentities(input), progress,
                      setup.options);
    }
    TextLog log;
    // A part size is passed only for kEncodeParts; 0 is passed for a single text.
    const int part_kb = scene.op() == Op::kEncodeParts ? scene.PartSizeKB() : 0;
    EncodeRun run(input, size, part_kb, inputs.front(), log, progress, scene.Work(),
                  platform::ProtectedIdentities(input), setup.options);
    run.RunEncode();
    outcome.messages = log.text;
    if (run.Result().error) Report(outcome, ErrorMessage(*run.Result().error));
    outcome.cancelled = run.Result().cancelled;
    outcome.failed = !run.Result().Complete();
    return outcome;
}

namespace {

// A copy of the command in the scene's own bin/ folder, readable and runnable by everyone.
std::string CopyOfCli(const Scene& scene) {
    const std::string folder = scene.root() + "/bin";
    const std::string copy = folder + "/tavrel-cli";
    // A copy that is already runnable is reused. If the program can't be read, its own path is
    // returned instead.
    if (::access(copy.c_str(), X_OK) == 0) return copy;
    ::mkdir(folder.c_str(), 0755);
    const std::optional<std::string> bytes = ReadFile(TAVREL_CLI_PATH);
    if (!bytes) return TAVREL_CLI_PATH;
    WriteFile(copy, *bytes);
    ::chmod(copy.c_str(), 0755);
    return copy;
}

// A mount namespace of this process's own in which /proc is an empty file system.
bool HideProc() {
    // The root is first made recursively private, so the tmpfs mounted over /proc stays inside the
    // new namespace and the rest of the system keeps its /proc. Mode 0555 leaves the empty /proc
    // readable and searchable but not writable.
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k,mode=0555") == 0;
}

std::vector<std::string> CliArguments(const Scene& scene, const CliSetup& setup) {
    // A run as nobody uses the copy under the scene root, the one that copy was made readable and
    // runnable by everyone.
    std::vector<std::string> args{setup.as_nobody ? CopyOfCli(scene) : TAVREL_CLI_PATH};
    switch (scene.op()) {
        case Op::kEncode:
            args.push_back("encode");
            break;
        case Op::kEncodeParts:
            args.insert(args.end(), {"encode", "--part-size", std::to_string(scene.PartSizeKB())});
            break;
        case Op::kDecode:
            args.push_back("decode");
            break;
        case Op::kJoin:
            args.push_back("decode-multipart");
            break;
    }
    for (const std::string& input : scene.Inputs()) args.push_back(input);
    return args;
}

// Bytes the process has read so far, from /proc; 0 when it can't be told.
std::uint64_t BytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    // Reads key and value pairs until one fails to parse; rchar counts every byte the process has
    // read so far.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

[[noreturn]] void ExecCli(const Scene& scene, const CliSetup& setup,
                          const std::vector<std::string>& args) {
    // Output goes to files in scene.Io(). Exit 126 marks a setup step that failed before exec, and
    // 127 an execv that returned.
    const int out = ::open((scene.Io() + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((scene.Io() + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    // /proc is hidden and the user changed only after the output files are open, so those files
    // are opened with the test's own rights.
    if (setup.without_proc && !HideProc()) ::_exit(126);
    if (setup.umask) ::umask(*setup.umask);
    if (setup.as_nobody) {
        constexpr uid_t kNobody = 65534;
        // Supplementary groups and the gid are dropped before the uid, because once the uid is no
        // longer root, group changes are refused.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(126);
        }
    }
    std::vector<char*> argv;
    // execv takes char* const[]. The strings in args outlive the call, and the null entry ends the
    // list.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// AddressSanitizer is detected through clang's __has_feature and through GCC's
// __SANITIZE_ADDRESS__.
#define TAVREL_FAULTS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_FAULTS_ASAN 1
#endif

bool CanHideProc() {
#if defined(TAVREL_FAULTS_ASAN)
    return false;
#else
    // The probe runs once, and the static keeps its answer. It needs root, and it runs in a forked
    // child, so the namespace it makes goes away when the child exits. It succeeds only when
    // /proc/self is gone afterwards.
    static const bool can = [] {
        if (::geteuid() != 0) return false;
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(HideProc() && ::access("/proc/self", F_OK) != 0 ? 0 : 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return can;
#endif
}

Outcome RunCli(const Scene& scene, const CliSetup& setup) {
    const std::vector<std::string> args = CliArguments(scene, setup);
    const pid_t pid = ::fork();
    if (pid == 0) ExecCli(scene, setup, args);
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    int status = 0;
    for (;;) {
        // The child is polled with WNOHANG every 500 µs instead of being waited on, so that a hang
        // or the byte count can be acted on while it runs.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // A hung child is killed and then reaped, and the run counts as not finished.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            outcome.finished = false;
            outcome.messages = "(hung)\n";
            return outcome;
        }
        // The kill happens at most once. The loop goes on until waitpid reaps the child.
        if (setup.kill_after_reading && !outcome.killed &&
            BytesRead(pid) >= *setup.kill_after_reading) {
            ::kill(pid, SIGKILL);
            outcome.killed = true;
        }
        // Polled, not waited on: the process is watched while it runs.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // stdout comes first, then stderr, in one text.
    outcome.messages = ReadFile(scene.Io() + "/stdout").value_or("") +
                       ReadFile(scene.Io() + "/stderr").value_or("");
    if (WIFSIGNALED(status)) {
        outcome.finished = false;
        // killed stays true only when the child died of SIGKILL after this code sent one.
        outcome.killed = outcome.killed && WTERMSIG(status) == SIGKILL;
    } else {
        outcome.killed = false;
        const int code = WEXITSTATUS(status);
        // Exit 0 counts as success and 1 as a failure the program reported. Any other code, such
        // as 126 or 127 from a failed setup, counts as not finished.
        outcome.finished = code == 0 || code == 1;
        outcome.failed = code == 1;
    }
    return outcome;
}

}  // namespace tavrel::faults
