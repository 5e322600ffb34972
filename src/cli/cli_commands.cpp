#include "cli/cli_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "codec/line_codec.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/file_jobs.h"
#include "runs/output_target.h"
#include "runs/part_evidence.h"
#include "runs/set_finder.h"
#include "runs/texts.h"

namespace tavrel::cli {

namespace {

class TerminalHost final : public JobHost {
  public:
    explicit TerminalHost(Terminal& terminal) : m_terminal(terminal) {}

    std::unique_ptr<Progress> StartRun(RunKind kind, std::uint64_t input_bytes) override {
        // A codec path forced by TAVREL_CODEC that can't be taken is told once, before the
        // first run.
        if (!m_noticeShown) {
            m_noticeShown = true;
            if (!ActiveCodecNotice().empty()) m_terminal.Notice(ActiveCodecNotice());
        }
        const bool decode = kind == RunKind::kDecode;
        return m_terminal.StartRun(decode ? texts::kDecodingCaption : texts::kEncodingCaption,
                                   input_bytes, BytesPerStep(kind), &cli::StopRequested);
    }

    void ShowError(const RunError& error) override {
        m_failed = true;
        // A reader that closed the pipe early ends the output quietly, as other tools do.
        if (error.file.code == EPIPE) return;
        // A wait that the stop ended is the stop, which the exit status tells.
        if (cli::StopRequested() && platform::StoppedWhileWaiting(error.file)) return;
        m_terminal.Error(error.file.Describe());
    }

    void ShowShortfall(const Shortfall& shortfall) override {
        if (shortfall.kind == Shortfall::Kind::kNothingToDecode) {
            m_nothing = true;
        } else {
            m_incomplete = true;
        }
        // A run that a signal stopped is told by the exit status.
        if (cli::StopRequested()) return;
        m_terminal.Error(shortfall.name + ": " + shortfall.reason);
    }

    bool StopRequested() override { return cli::StopRequested(); }

    // Something fell short that the log has already told in its own words.
    void MarkIncomplete() { m_incomplete = true; }

    // The exit status of what was shown, for a job that returned `complete`.
    int Status(bool complete) const {
        if (m_failed) return kExitFailed;
        if (m_incomplete) return kExitIncomplete;
        if (m_nothing) return kExitNothing;
        // Nothing was shown, yet the job fell short: a failure.
        return complete ? kExitOk : kExitFailed;
    }

  private:
    Terminal& m_terminal;
    bool m_failed = false;       // a failure was shown
    bool m_incomplete = false;   // an output is incomplete, or a join's checks warned
    bool m_nothing = false;      // an input held nothing to decode
    bool m_noticeShown = false;  // the codec's notice has had its chance
};

// Runs `job` on file jobs set up from the options (with `keep_incomplete` for Decode All); its
// result becomes the exit status.
template <typename Job>
int RunJob(const CommonOptions& options, Job job, bool keep_incomplete = false) {
    // Whenever standard output carries data, the log goes to standard error.
    const bool data_on_stdout = options.output && NamesStandardOutput(*options.output);
    Terminal terminal(options.quiet ? nullptr : data_on_stdout ? stderr : stdout, options.progress);
    TerminalHost host(terminal);
    JobOptions job_options;
    job_options.output_folder = options.output_dir;
    job_options.dash_is_stdin = true;
    job_options.output_path = options.output;
    job_options.begin_name = options.name;
    job_options.form = options.form;
    job_options.keep_incomplete = keep_incomplete;
    FileJobs jobs(terminal, host, job_options);
    const bool complete = job(jobs, host, terminal);
    if (terminal.WriteFailed() && terminal.WriteErrno() != EPIPE) {
        // A reader that closed the pipe early ends the log quietly, as other tools do.
        terminal.Error(std::string("standard output: ") + std::strerror(terminal.WriteErrno()));
    }
    if (StopSignal() != 0) return 128 + StopSignal();
    if (terminal.WriteFailed()) return kExitFailed;
    return host.Status(complete);
}

}  // namespace

int DecodeFiles(const std::vector<std::string>& files, const CommonOptions& options) {
    return RunJob(options,
                  [&](FileJobs& jobs, auto&, LogSink&) { return jobs.DecodeFiles(files); });
}

int EncodeFiles(const std::vector<std::string>& files, int part_size_kb,
                const CommonOptions& options) {
    return RunJob(options, [&](FileJobs& jobs, auto&, LogSink&) {
        return jobs.EncodeFiles(files, part_size_kb);
    });
}

int DecodeMultipart(const std::vector<std::string>& parts, const CommonOptions& options,
                    bool by_evidence) {
    return RunJob(options, [&](FileJobs& jobs, auto&, LogSink& log) {
        if (!by_evidence) return jobs.DecodeParts(parts);
        const PartOrder order = OrderParts(ReadEvidenceOfFiles(parts, true));
        for (const std::string& finding : order.findings) log.AddLogLine(PartOrderWarning(finding));
        if (!order.missing.empty())
            log.AddLogLine(PartOrderWarning(MissingPartsText(order.missing, order.total)));
        return jobs.DecodeParts(PathsInOrder(parts, order));
    });
}

int DecodeAll(const std::vector<std::string>& paths, bool list, bool keep_incomplete,
              const CommonOptions& options) {
    auto job = [&](FileJobs& jobs, TerminalHost& host, Terminal& terminal) {
        SetSurvey survey;
        {
            std::unique_ptr<Progress> progress =
                terminal.StartRun(texts::kSurveyCaption, 0, 1, &cli::StopRequested);
            survey = FindSets(paths, *progress);
        }
        for (const RunError& error : survey.errors) host.ShowError(error);
        if (survey.cancelled) return false;
        if (survey.sets.empty()) {
            std::string looked;
            for (const std::string& path : paths) looked += (looked.empty() ? "" : ", ") + path;
            host.ShowShortfall({Shortfall::Kind::kNothingToDecode, looked,
                                NothingFoundInSurvey(survey.files, survey.messages)});
            return false;
        }
        if (list) {
            bool complete = true;
            for (const FoundSet& set : survey.sets) {
                terminal.AddLogLine(SetListLine(set));
                complete &= set.Complete();
            }
            // An incomplete set makes the exit status 4, as its decode would.
            if (!complete) host.MarkIncomplete();
            return complete && survey.errors.empty();
        }
        return jobs.DecodeSets(survey, std::vector<bool>(survey.sets.size(), true)) &&
               survey.errors.empty();
    };
    return RunJob(options, job, keep_incomplete);
}

}  // namespace tavrel::cli
