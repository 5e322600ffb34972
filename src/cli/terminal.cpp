/*
 * Keeps the log lines and a one-line progress display on standard error from garbling each other.
 * Draw sets m_lineShown and ClearLine resets it, so every log line, error or notice first erases a
 * progress line that is showing. StartRun hands out a LineProgress that holds a reference to this
 * Terminal and draws through it, so the Terminal must outlive each progress it returns. The
 * progress erases its line when it is destroyed. Only the first failure to write a log line is
 * kept, in m_writeErrno.
 */
#include "cli/terminal.h"

#include <cerrno>
#include <cinttypes>

#include "platform/display.h"

namespace tavrel::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// "12.3 MiB": bytes for people.
std::string Amount(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Divides until the value is under 1024 or the largest unit is reached: 1536 gives "1.5 KiB",
    // and whole bytes are printed without a decimal.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

// "1:05" or "1:02:05".
std::string Duration(double seconds) {
    // Rounds to the nearest second: 3725.4 gives 3725, shown as "1:02:05".
    const auto total = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}
}  // namespace

// The progress of one run. Positions are steps of a run; they are shown as the share of the
// input's bytes that they stand for.
class Terminal::LineProgress final : public Progress {
  public:
    LineProgress(Terminal& terminal, const char* label, std::uint64_t bytes,
                 std::uint64_t bytes_per_step, bool (*stop)())
        : m_terminal(terminal),
          m_label(label),
          m_bytes(bytes),
          m_bytesPerStep(bytes_per_step),
          m_stop(stop),
          m_start(std::chrono::steady_clock::now()) {}
    // Erases the progress line once the run's progress is destroyed, so the next output starts on
    // a clean line.
    ~LineProgress() override { m_terminal.ClearLine(); }

    void SetRange(std::int64_t lower, std::int64_t upper) override {
        m_lower = lower;
        m_upper = upper;
        m_position = lower;
    }
    void StepIt(std::int64_t steps) override {
        m_position += steps;
        m_stepped += steps;
        Draw(false);
    }
    void SetPos(std::int64_t position) override {
        m_position = position;
        Draw(true);
    }
    // A progress made without a stop function never reports Cancel.
    bool IsCancelRequested() override { return m_stop && m_stop(); }

  private:
    // StepIt draws at most once every 200 ms, while SetPos always draws.
    void Draw(bool force) {
        if (!m_terminal.m_progress) return;
        const auto now = std::chrono::steady_clock::now();
        // The first draw always passes this check, because m_lastDraw starts at the clock's epoch.
        if (!force && now - m_lastDraw < kRedrawInterval) return;
        m_lastDraw = now;
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        // m_stepped counts only StepIt calls, so a SetPos jump adds no bytes here.
        if (m_bytes == 0) {
            // The input's size is unknown (a pipe): no share of a whole can be told, only what
            // was read so far and how fast.
            const double done =
                static_cast<double>(m_stepped) * static_cast<double>(m_bytesPerStep);
            std::string text = std::string(m_label) + " " + Amount(done);
            // The rate waits for 0.2 s of run time so that a tiny elapsed time does not give a
            // wild figure.
            if (seconds > 0.2 && done > 0) text += "  " + Amount(done / seconds) + "/s";
            m_terminal.Draw(text);
            return;
        }
        const int percent = ProgressPercent(m_lower, m_upper, m_position);
        std::string text = std::string(m_label) + " " + std::to_string(percent) + "%";
        {
            // The bytes done follow the rounded percentage, so they move in steps of 1% of the
            // input. For example, 25% of 2000000 bytes shows 500000 bytes done.
            const double done = m_bytes * (percent / 100.0);
            text += "  " + Amount(done) + " of " + Amount(static_cast<double>(m_bytes));
            if (seconds > 0.2 && done > 0) {
                const double rate = done / seconds;
                text += "  " + Amount(rate) + "/s";
                if (percent < 100) {
                    // The time left assumes the average rate so far. For example, 1.5 MB left at
                    // 0.5 MB/s shows "0:03 left".
                    text += "  " + Duration((static_cast<double>(m_bytes) - done) / rate) + " left";
                }
            }
        }
        m_terminal.Draw(text);
    }

    Terminal& m_terminal;
    const char* m_label;
    std::uint64_t m_bytes;
    std::uint64_t m_bytesPerStep;
    bool (*m_stop)();
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw{};
    std::int64_t m_lower = 0, m_upper = 100, m_position = 0;
    std::int64_t m_stepped = 0;  // the steps taken, whatever SetPos did
};

Terminal::Terminal(std::FILE* log, bool progress) : m_log(log), m_progress(progress) {}

void Terminal::ClearLine() {
    if (!m_lineShown) return;
    // A carriage return followed by the ANSI erase-to-end-of-line sequence blanks the line in
    // place.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_lineShown = false;
}

void Terminal::Draw(const std::string& text) {
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    m_lineShown = true;
}

void Terminal::AddLogLine(std::string line) {
    if (!m_log) return;
    ClearLine();
    // Names from texts may hold control characters: shown escaped, they can't drive the
    // terminal or forge a line of the log.
    line = platform::EscapeControlChars(line) + '\n';
    // errno is cleared first so that a failure which sets no errno can be told apart and recorded
    // as EIO.
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), m_log) != line.size() || std::fflush(m_log) != 0) {
        // Only the first failure is kept, so WriteErrno reports the earliest reason.
        if (m_writeErrno == 0) m_writeErrno = errno != 0 ? errno : EIO;
    }
}

void Terminal::Error(const std::string& text) {
    ClearLine();
    std::fprintf(stderr, "tavrel-cli: %s\n", platform::EscapeControlChars(text).c_str());
    std::fflush(stderr);
}

void Terminal::Notice(const std::string& line) {
    ClearLine();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::unique_ptr<Progress> Terminal::StartRun(const char* label, std::uint64_t input_bytes,
                                             std::uint64_t bytes_per_step, bool (*stop)()) {
    return std::make_unique<LineProgress>(*this, label, input_bytes, bytes_per_step, stop);
}

}  // namespace tavrel::cli
