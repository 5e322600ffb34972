#include "cli/cli_commands.h"

#include <unistd.h>

#include <cstdio>

#include "cli/terminal_progress.h"
#include "platform/output_file.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/log_sink.h"
#include "runs/part_join.h"
#include "runs/run_options.h"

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

void ReportError(const std::string& what) {
    std::fprintf(stderr, "tavrel-cli: %s\n", what.c_str());
}

std::string OutputFolderFor(const std::string& input, const CommonOptions& options) {
    if (options.output_dir) return *options.output_dir;
    return input == "-" ? std::string() : platform::FolderOf(input);
}

// Opens an input by path ("-" is standard input); reports a failure.
bool OpenInput(const std::string& path, platform::File& file) {
    if (path == "-") {
        file = platform::File::FromDescriptor(STDIN_FILENO, "-", false);
        return true;
    }
    if (auto error = platform::File::OpenRead(path, file)) {
        ReportError(error->Describe());
        return false;
    }
    return true;
}

// Logs and reports the end of a decode run; true when it gave a complete file.
bool FinishDecode(DecodeRun& run, LogSink& log) {
    if (!run.m_message.empty()) log.AddLogLine(run.m_message);
    if (!run.m_warning.empty()) log.AddLogLine(run.m_warning);
    if (run.m_error) ReportError(run.m_error->Describe());
    return run.m_status == 2 && run.m_warning.empty() && !run.m_error;
}

// Opens each file in turn, logs `what` and its path, and hands it to `work`, which returns
// whether the file was done completely. Returns the exit status for them all.
template <typename Work>
int ForEachInput(const std::vector<std::string>& files, LogSink& log, const char* what, Work work) {
    int status = kExitOk;
    for (const std::string& path : files) {
        platform::File input;
        if (!OpenInput(path, input)) {
            status = kExitFailed;
            continue;
        }
        log.AddLogLine(what + path);
        if (!work(path, input)) status = kExitFailed;
    }
    return status;
}

}  // namespace

int DecodeFiles(const std::vector<std::string>& files, const CommonOptions& options) {
    StdoutLog log;
    return ForEachInput(files, log, texts::kDecoding,
                        [&](const std::string& path, platform::File& input) {
                            TerminalProgress progress(options.progress, "Decoding");
                            DecodeRun run(input, input.Size(), OutputFolderFor(path, options),
                                          progress, platform::ProtectedIdentities(input));
                            run.RunDecode();
                            return FinishDecode(run, log);
                        });
}

int EncodeFiles(const std::vector<std::string>& files, int part_size_kb,
                const CommonOptions& options) {
    StdoutLog log;
    return ForEachInput(
        files, log, texts::kEncoding, [&](const std::string& path, platform::File& input) {
            TerminalProgress progress(options.progress, "Encoding");
            EncodeRun run(input, input.Size(), part_size_kb, path, log, progress,
                          OutputFolderFor(path, options), platform::ProtectedIdentities(input));
            run.RunEncode();
            if (run.m_error) ReportError(run.m_error->Describe());
            return !run.m_error && !run.m_cancelled;
        });
}

int DecodeMultipart(const std::vector<std::string>& parts, const CommonOptions& options) {
    StdoutLog log;
    if (parts.empty()) return kExitOk;
    const std::string folder = OutputFolderFor(parts.front(), options);
    BindFile bind;
    if (auto error = bind.Create(platform::FolderOf(parts.front()))) {
        ReportError(*error);
        return kExitFailed;
    }
    for (const std::string& part : parts) {
        log.AddLogLine(texts::kDecoding + platform::FileNameOf(part));
        if (auto error = bind.Append(part)) {
            // A partial join is never decoded.
            ReportError(*error);
            return kExitFailed;
        }
    }
    if (auto error = bind.Rewind()) {
        ReportError(*error);
        return kExitFailed;
    }
    TerminalProgress progress(options.progress, "Decoding");
    DecodeRun run(bind.File(), bind.Size(), folder, progress, bind.PartIdentities());
    run.RunDecode();
    return FinishDecode(run, log) ? kExitOk : kExitFailed;
}

}  // namespace tavrel::cli
