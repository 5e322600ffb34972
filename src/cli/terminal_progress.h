// A progress line on a terminal's standard error, redrawn a few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "runs/progress.h"

namespace tavrel::cli {

class TerminalProgress final : public Progress {
  public:
    // Draws only when `enabled` (standard error is a terminal).
    TerminalProgress(bool enabled, std::string label);
    ~TerminalProgress() override;

    void SetRange(std::int64_t lower, std::int64_t upper) override;
    void StepIt(std::int64_t steps) override;
    void SetPos(std::int64_t position) override;
    bool IsCancelRequested() override { return false; }

  private:
    void Draw(bool force);

    bool enabled_;
    std::string label_;
    std::int64_t lower_ = 0, upper_ = 100, position_ = 0;
    int shown_ = -1;
    std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace tavrel::cli
