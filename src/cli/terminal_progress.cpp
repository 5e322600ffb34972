/*
 * Draws a run's label and percentage on standard error, overwriting the line in place. StepIt
 * redraws at most every 200 ms, while SetPos redraws at once. If the destructor runs after at
 * least one draw, it erases the line.
 */
#include "cli/terminal_progress.h"

#include <cstdio>

namespace tavrel::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
}

TerminalProgress::TerminalProgress(bool enabled, std::string label)
    : enabled_(enabled), label_(std::move(label)) {}

TerminalProgress::~TerminalProgress() {
    if (enabled_ && shown_ >= 0) std::fputs("\r\033[K", stderr);
}

void TerminalProgress::SetRange(std::int64_t lower, std::int64_t upper) {
    lower_ = lower;
    upper_ = upper;
    position_ = lower;
}

void TerminalProgress::StepIt(std::int64_t steps) {
    position_ += steps;
    Draw(false);
}

void TerminalProgress::SetPos(std::int64_t position) {
    position_ = position;
    Draw(true);
}

void TerminalProgress::Draw(bool force) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_draw_ < kRedrawInterval) return;
    last_draw_ = now;
    const int percent = ProgressPercent(lower_, upper_, position_);
    // shown_ starts at -1, so the first draw always prints, and an unchanged percentage writes
    // nothing.
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(stderr, "\r%s %3d%%", label_.c_str(), percent);
    std::fflush(stderr);
}

}  // namespace tavrel::cli
