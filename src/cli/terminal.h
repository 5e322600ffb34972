// What tavrel-cli shows on a terminal: the log lines (on standard output, or on standard
// error when standard output carries data), and a progress line on standard error with the
// percentage, the bytes done, the rate and the time left (for an input of unknown size, the
// bytes done and the rate alone), redrawn a few times a second and
// cleared before any log line is printed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "runs/log_sink.h"
#include "runs/progress.h"

namespace tavrel::cli {

class Terminal final : public LogSink {
  public:
    // `log` receives the log lines (null: they are not shown); `progress` draws the progress
    // line on standard error.
    Terminal(std::FILE* log, bool progress);

    void AddLogLine(std::string line) override;
    // A failure the user must see, as "tavrel-cli: TEXT", on standard error.
    void Error(const std::string& text);
    // A line that speaks for itself (it names what it comes from), as it stands, on standard
    // error.
    void Notice(const std::string& line);

    // A progress for one run over `input_bytes` (0 when unknown), whose steps each stand for
    // `bytes_per_step` bytes of input; it reports Cancel once `stop` says so. While the size is
    // unknown the line shows the bytes done and the rate, with no percentage.
    std::unique_ptr<Progress> StartRun(const char* label, std::uint64_t input_bytes,
                                       std::uint64_t bytes_per_step, bool (*stop)());

    // Whether writing a log line failed; `write_errno` is the system's reason.
    bool WriteFailed() const { return m_writeErrno != 0; }
    int WriteErrno() const { return m_writeErrno; }

  private:
    class LineProgress;
    void ClearLine();
    void Draw(const std::string& text);

    std::FILE* m_log;
    bool m_progress;
    bool m_lineShown = false;
    int m_writeErrno = 0;
};

}  // namespace tavrel::cli
