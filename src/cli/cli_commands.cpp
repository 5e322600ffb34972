#include "cli/cli_commands.h"

#include <cstdio>

#include "cli/terminal_progress.h"
#include "runs/file_jobs.h"
#include "runs/log_sink.h"

namespace tavrel::cli {

namespace {

class StdoutLog final : public LogSink {
  public:
    void AddLogLine(std::string line) override {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
};

class TerminalHost final : public JobHost {
  public:
    explicit TerminalHost(bool progress) : m_progress(progress) {}

    std::unique_ptr<Progress> StartRun(RunKind kind) override {
        return std::make_unique<TerminalProgress>(m_progress, kind == RunKind::kDecode
                                                                  ? texts::kDecodingCaption
                                                                  : texts::kEncodingCaption);
    }

    void ShowError(const RunError& error) override {
        std::fprintf(stderr, "tavrel-cli: %s\n", error.file.Describe().c_str());
    }

  private:
    bool m_progress;
};

// Runs `job` on file jobs set up from the options; its result becomes the exit status.
template <typename Job>
int RunJob(const CommonOptions& options, Job job) {
    StdoutLog log;
    TerminalHost host(options.progress);
    JobOptions job_options;
    job_options.output_folder = options.output_dir;
    job_options.dash_is_stdin = true;
    FileJobs jobs(log, host, job_options);
    return job(jobs) ? kExitOk : kExitFailed;
}

}  // namespace

int DecodeFiles(const std::vector<std::string>& files, const CommonOptions& options) {
    return RunJob(options, [&](FileJobs& jobs) { return jobs.DecodeFiles(files); });
}

int EncodeFiles(const std::vector<std::string>& files, int part_size_kb,
                const CommonOptions& options) {
    return RunJob(options, [&](FileJobs& jobs) { return jobs.EncodeFiles(files, part_size_kb); });
}

int DecodeMultipart(const std::vector<std::string>& parts, const CommonOptions& options) {
    return RunJob(options, [&](FileJobs& jobs) { return jobs.DecodeParts(parts); });
}

}  // namespace tavrel::cli
