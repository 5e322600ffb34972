#include "runs/file_jobs.h"

#include <unistd.h>

#include "platform/output_file.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/join_checks.h"
#include "runs/part_join.h"
#include "runs/texts.h"

namespace tavrel {

FileJobs::FileJobs(LogSink& log, JobHost& host, JobOptions options)
    : m_log(log), m_host(host), m_options(std::move(options)) {}

bool FileJobs::OpenInput(const std::string& path, platform::File& file) {
    if (m_options.dash_is_stdin && path == "-") {
        file = platform::File::FromDescriptor(STDIN_FILENO, "-", false);
        return true;
    }
    if (auto error = platform::File::OpenRead(path, file)) {
        m_host.ShowError(RunError{FileAction::kOpen, *error});
        return false;
    }
    return true;
}

std::string FileJobs::OutputFolderFor(const std::string& input) const {
    if (m_options.output_folder) return *m_options.output_folder;
    if (m_options.dash_is_stdin && input == "-") return {};
    return platform::FolderOf(input);
}

bool FileJobs::Report(const RunResult& result) {
    if (result.error) m_host.ShowError(*result.error);
    return result.Complete();
}

bool FileJobs::Decode(platform::ByteSource& input, std::uint64_t size, const std::string& folder,
                      std::vector<platform::FileIdentity> protect, const RunOptions& options,
                      JoinChecks* checks) {
    std::unique_ptr<Progress> progress = m_host.StartRun(RunKind::kDecode);
    DecodeRun run(input, size, folder, m_log, *progress, std::move(protect), options);
    run.SetLineObserver(checks);
    run.RunDecode();
    progress.reset();
    bool warned = false;
    if (checks) {
        for (std::string& warning : checks->Warnings(run.Result())) {
            m_log.AddLogLine(std::move(warning));
            warned = true;
        }
    }
    return Report(run.Result()) && !warned;
}

bool FileJobs::DecodeFiles(const std::vector<std::string>& paths) {
    bool complete = true;
    for (const std::string& path : paths) {
        platform::File input;
        if (!OpenInput(path, input)) {
            complete = false;
            continue;
        }
        m_log.AddLogLine(texts::kDecoding + path);
        complete &= Decode(input, input.Size(), OutputFolderFor(path),
                           platform::ProtectedIdentities(input), m_options.run);
    }
    return complete;
}

bool FileJobs::EncodeFiles(const std::vector<std::string>& paths, int part_size_kb) {
    bool complete = true;
    for (const std::string& path : paths) {
        platform::File input;
        if (!OpenInput(path, input)) {
            complete = false;
            continue;
        }
        m_log.AddLogLine(texts::kEncoding + path);
        std::unique_ptr<Progress> progress = m_host.StartRun(RunKind::kEncode);
        EncodeRun run(input, input.Size(), part_size_kb, path, m_log, *progress,
                      OutputFolderFor(path), platform::ProtectedIdentities(input), m_options.run);
        run.RunEncode();
        progress.reset();
        complete &= Report(run.Result());
    }
    return complete;
}

bool FileJobs::DecodeParts(const std::vector<std::string>& parts) {
    if (parts.empty()) return true;
    PartsSource joined;
    for (const std::string& part : parts) {
        m_log.AddLogLine(texts::kDecoding + platform::FileNameOf(part));
        if (auto error = joined.Add(part)) {
            // A join that can't be read whole is never decoded.
            m_host.ShowError(*error);
            return false;
        }
    }
    if (auto twice = joined.RepeatedPart()) {
        m_host.ShowError(*twice);
        return false;
    }
    RunOptions options = m_options.run;
    options.keep_section_on_read_error = false;
    JoinChecks checks(joined);
    return Decode(joined, joined.Size(), OutputFolderFor(parts.front()), joined.Identities(),
                  options, &checks);
}

}  // namespace tavrel
