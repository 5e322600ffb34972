// Small helpers shared by every test program (none of them needs Qt): temporary folders,
// whole-file reads and writes, sample bytes, the reference text of a file, in-memory inputs,
// a progress that records and cancels on cue, a log that keeps its lines.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "runs/file_jobs.h"
#include "runs/log_sink.h"
#include "runs/progress.h"
#include "runs/run_result.h"
#include "test_files.h"

namespace tavrel::testing {

// The uuencoded text of `bytes` under `name`, as the encoder writes it, with `eol` ending
// every line. Written from the format's rules with EncodeGroup alone, apart from the runs and
// the bulk line paths, so that it can judge them.
std::string ReferenceText(const std::string& name, const std::string& bytes,
                          const std::string& eol = "\n", const std::string& mode = "644");
// Only the body lines of that text.
std::string ReferenceBody(const std::string& bytes, const std::string& eol = "\n");

// The first log line that begins "Warning : ", or "" when there is none.
std::string WarningLine(const std::vector<std::string>& lines);
// The message a run's error gives in the window ("File could not be ... PATH: reason"), or "".
std::string ErrorText(const RunResult& result);

// Opens `path` for reading; a failure fails the test (and gives a file that is not open).
platform::File OpenForReading(const std::string& path);

// Hands out a string's bytes in pieces of `piece` bytes (0: all that is asked for).
class MemorySource final : public platform::ByteSource {
  public:
    explicit MemorySource(std::string_view data, std::size_t piece = 0)
        : data_(std::move(data)), piece_(piece) {}
    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override;

  private:
    std::string data_;
    std::size_t piece_;
    std::size_t pos_ = 0;
};

// Records what a run does with its progress; answers Cancel at the listed queries (1-based).
class RecordingProgress final : public Progress {
  public:
    void SetRange(std::int64_t lower, std::int64_t upper) override {
        lower_ = lower;
        upper_ = upper;
        position_ = lower;
    }
    void StepIt(std::int64_t steps) override {
        position_ += steps;
        stepped_ += steps;
        ++step_calls_;
    }
    void SetPos(std::int64_t position) override { position_ = position; }
    bool IsCancelRequested() override;

    std::vector<int> cancel_at;  // query numbers that report Cancel
    std::int64_t lower_ = 0, upper_ = 0, position_ = 0;
    int queries_ = 0;
    int step_calls_ = 0;
    std::int64_t stepped_ = 0;  // the steps taken, whatever SetPos did
    int Percent() const { return ProgressPercent(lower_, upper_, position_); }
};

class VectorLog final : public LogSink {
  public:
    void AddLogLine(std::string line) override { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

// A host for the file jobs that keeps the errors they show and the files it was asked to
// replace. Each run's progress runs `on_first_query` (once in all) when the run first asks for
// Cancel, which it does after reading the first block of its text and before decoding any line.
class RecordingHost final : public JobHost {
  public:
    std::unique_ptr<Progress> StartRun(RunKind kind, std::uint64_t input_bytes) override;
    void ShowError(const RunError& error) override { errors.push_back(ErrorMessage(error)); }
    // "incomplete NAME: reason" or "nothing NAME: reason".
    void ShowShortfall(const Shortfall& shortfall) override {
        shortfalls.push_back(
            (shortfall.kind == Shortfall::Kind::kIncomplete ? "incomplete " : "nothing ") +
            shortfall.name + ": " + shortfall.reason);
    }
    // Answers from `replace_answers` in turn; none left: the default (replace).
    ReplaceAnswer AskReplace(const std::string& path) override;

    std::function<void()> on_first_query;
    // Every run's progress asks for Cancel from its first query on.
    bool cancel_runs = false;
    std::vector<std::string> errors;
    std::vector<std::string> shortfalls;
    std::deque<ReplaceAnswer> replace_answers;
    std::vector<std::string> replace_asked;
};

// What a command of the file jobs gave: whether every file came out whole, and the log.
struct JobsOutcome {
    bool complete = false;
    std::vector<std::string> log;
};

// Runs `command` on file jobs made with `options`, a VectorLog and a RecordingHost.
inline JobsOutcome RunJobs(const JobOptions& options,
                           const std::function<bool(FileJobs&)>& command) {
    VectorLog log;
    RecordingHost host;
    FileJobs jobs(log, host, options);
    JobsOutcome outcome;
    outcome.complete = command(jobs);
    outcome.log = log.lines;
    return outcome;
}

}  // namespace tavrel::testing
