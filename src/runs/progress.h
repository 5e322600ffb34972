// What a run reports its progress to and asks for Cancel: the progress panel in the window,
// a progress line in a terminal, or nothing.
#pragma once

#include <cstdint>

namespace tavrel {

class Progress {
  public:
    virtual ~Progress() = default;
    // The span of positions; a run sets it once, from the input's size.
    virtual void SetRange(std::int64_t lower, std::int64_t upper) = 0;
    // Moves the position by `steps` steps of one.
    virtual void StepIt(std::int64_t steps) = 0;
    virtual void SetPos(std::int64_t position) = 0;
    // Whether Cancel was asked for since the last query; the query clears it.
    virtual bool IsCancelRequested() = 0;
};

// What a run does, which sets how the bytes of its input count as steps of its progress.
enum class RunKind { kDecode, kEncode };

// The bytes of input that one step of a run's progress stands for: 60 characters of text
// (about a full body line) for a decode, 44 bytes for an encode.
std::uint64_t BytesPerStep(RunKind kind);

// The steps of a run over `input_bytes`: the upper end of its progress range, which starts
// at 1.
std::int64_t ProgressSteps(RunKind kind, std::uint64_t input_bytes);

// The percentage to show for `position` in [lower, upper]: 64-bit, clamped to 0..100.
// A span that is empty or reversed shows 100.
int ProgressPercent(std::int64_t lower, std::int64_t upper, std::int64_t position);

// A progress that shows nothing and never cancels.
class NoProgress final : public Progress {
  public:
    void SetRange(std::int64_t, std::int64_t) override {}
    void StepIt(std::int64_t) override {}
    void SetPos(std::int64_t) override {}
    bool IsCancelRequested() override { return false; }
};

}  // namespace tavrel
