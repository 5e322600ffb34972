/*
 * Implements the reference uuencoder and the test doubles. ReferenceBody builds the lines by hand
 * from EncodeGroup, and ReferenceText adds the begin and end lines. MemorySource,
 * RecordingProgress, HookProgress and RecordingHost stand in for an input, a progress and a job
 * host. Each keeps counters or queues that a test sets before a run and reads after it.
 * RecordingHost passes its hook only to the first run it starts.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "codec/uu_format.h"
#include "runs/texts.h"

namespace tavrel::testing {

std::string ReferenceBody(const std::string& bytes, const std::string& eol) {
    std::string text;
    // Each line takes up to kBlockBytes bytes, led by the length character 32+n. Every three bytes
    // become four characters, with a short last group zero-padded; 5 bytes give '%' followed by
    // eight characters. Empty input gives no lines.
    for (std::size_t at = 0; at < bytes.size(); at += kBlockBytes) {
        const std::size_t n = std::min(kBlockBytes, bytes.size() - at);
        text += static_cast<char>(n == 0 ? '`' : 32 + n);
        for (std::size_t g = 0; g < n; g += 3) {
            unsigned char in[3] = {0, 0, 0};
            for (std::size_t k = 0; k < 3 && g + k < n; ++k) {
                in[k] = static_cast<unsigned char>(bytes[at + g + k]);
            }
            char out[4];
            EncodeGroup(in, out);
            text.append(out, 4);
        }
        text += eol;
    }
    return text;
}

std::string ReferenceText(const std::string& name, const std::string& bytes, const std::string& eol,
                          const std::string& mode) {
    // The "`" line is the zero-length line that closes the body.
    return "begin " + mode + " " + name + eol + ReferenceBody(bytes, eol) + "`" + eol + "end" + eol;
}

std::string WarningLine(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // rfind at position 0 is a prefix test.
        if (line.rfind(texts::kWarning, 0) == 0) return line;
    }
    return {};
}

std::string ErrorText(const RunResult& result) {
    // A run-wide error wins over the list of refused sections.
    if (result.error) return ErrorMessage(*result.error);
    std::string text;  // the sections refused, one a line
    for (const RunError& refused : result.refused)
        text += (text.empty() ? "" : "\n") + ErrorMessage(refused);
    return text;
}

platform::File OpenForReading(const std::string& path) {
    auto opened = platform::File::OpenRead(path);
    EXPECT_TRUE(opened) << path << ": " << (opened ? "" : opened.Error().reason);
    return opened ? std::move(*opened) : platform::File();
}

platform::Result<std::size_t> MemorySource::Read(void* buffer, std::size_t size) {
    // pos_ never passes the end, so a finished source returns 0; ten bytes read with a piece of 4
    // come out as 4, 4, 2 and then 0.
    std::size_t take = std::min(size, data_.size() - pos_);
    if (piece_ > 0) take = std::min(take, piece_);
    std::memcpy(buffer, data_.data() + pos_, take);
    pos_ += take;
    return take;
}

bool RecordingProgress::IsCancelRequested() {
    // Counted before the lookup, so cancel_at {1} cancels the very first query.
    ++queries_;
    return std::find(cancel_at.begin(), cancel_at.end(), queries_) != cancel_at.end();
}

namespace {

// Runs `hook`, if any, at the first query for Cancel; never cancels.
class HookProgress final : public Progress {
  public:
    HookProgress(std::function<void()> hook, bool cancel)
        : m_hook(std::move(hook)), m_cancel(cancel) {}
    void SetRange(std::int64_t, std::int64_t) override {}
    void StepIt(std::int64_t) override {}
    void SetPos(std::int64_t) override {}
    bool IsCancelRequested() override {
        // The hook is cleared before it runs, so it fires once even if it queries again.
        if (m_hook) std::exchange(m_hook, nullptr)();
        return m_cancel;
    }

  private:
    std::function<void()> m_hook;
    bool m_cancel;
};

}  // namespace

std::unique_ptr<Progress> RecordingHost::StartRun(RunKind, std::uint64_t) {
    // Taking on_first_query empties it, so only the first run started gets the hook; later runs
    // still honour cancel_runs.
    return std::make_unique<HookProgress>(std::exchange(on_first_query, nullptr), cancel_runs);
}

ReplaceAnswer RecordingHost::AskReplace(const std::string& path) {
    replace_asked.push_back(path);
    if (replace_answers.empty()) return {};
    const ReplaceAnswer answer = replace_answers.front();
    replace_answers.pop_front();
    return answer;
}

}  // namespace tavrel::testing
