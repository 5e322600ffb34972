// Runs one decode or encode of a file, as the window would, and presses Cancel after a given
// time; prints how long the run took to stop after the press, and the longest stretch between
// two of its Cancel queries. For the long runs of tools/hostile_inputs.sh.
//
//   cancel_probe decode|encode FILE OUTPUT_DIR SECONDS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/log_sink.h"
#include "runs/progress.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

// Cancel is pressed at `press`; the run sees it at its next query.
class TimedCancel final : public tavrel::Progress {
  public:
    explicit TimedCancel(Clock::time_point press) : press_(press), last_query_(Clock::now()) {}
    void SetRange(std::int64_t, std::int64_t) override {}
    void StepIt(std::int64_t) override {}
    void SetPos(std::int64_t) override {}
    bool IsCancelRequested() override {
        const Clock::time_point now = Clock::now();
        longest_gap_ = std::max(longest_gap_, now - last_query_);
        last_query_ = now;
        return now >= press_;
    }
    Clock::duration LongestGap() const { return longest_gap_; }

  private:
    Clock::time_point press_;
    Clock::time_point last_query_;
    Clock::duration longest_gap_{};
};

class PrintLog final : public tavrel::LogSink {
  public:
    void AddLogLine(std::string line) override { std::printf("log: %s\n", line.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::string(argv[1]) != "decode" && std::string(argv[1]) != "encode")) {
        std::fprintf(stderr, "usage: cancel_probe decode|encode FILE OUTPUT_DIR SECONDS\n");
        return 2;
    }
    const std::string mode = argv[1], path = argv[2], folder = argv[3];
    const double after = std::atof(argv[4]);
    auto opened = tavrel::platform::File::OpenRead(path);
    if (!opened) {
        std::fprintf(stderr, "cancel_probe: %s\n", opened.Error().Describe().c_str());
        return 1;
    }
    tavrel::platform::File input = std::move(*opened);
    std::vector<tavrel::platform::FileIdentity> protect;
    if (auto identity = input.Identity()) protect.push_back(*identity);

    const Clock::time_point start = Clock::now();
    const Clock::time_point press =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(after));
    TimedCancel progress(press);
    bool cancelled = false;
    std::string result;
    PrintLog log;
    tavrel::RunResult outcome;
    if (mode == "decode") {
        tavrel::DecodeRun run(input, input.Size(), folder, log, progress, protect);
        run.RunDecode();
        outcome = run.Result();
    } else {
        tavrel::EncodeRun run(input, input.Size(), 0, path, log, progress, folder, protect);
        outcome = run.RunEncode();
    }
    cancelled = outcome.cancelled;
    if (outcome.error) result = tavrel::ErrorMessage(*outcome.error);
    const Clock::time_point end = Clock::now();
    std::printf("mode=%s bytes=%llu press_after_s=%.3f run_s=%.3f cancelled=%s", mode.c_str(),
                static_cast<unsigned long long>(input.Size()), after, Seconds(end - start),
                cancelled ? "yes" : "no");
    if (cancelled) std::printf(" stop_delay_ms=%.1f", 1000 * Seconds(end - press));
    std::printf(" longest_query_gap_ms=%.1f\nresult: %s\n", 1000 * Seconds(progress.LongestGap()),
                result.c_str());
    return 0;
}
