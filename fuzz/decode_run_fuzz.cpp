// The decode run over arbitrary bytes, read in pieces of random sizes with random chunk and
// block sizes, sometimes with a read error or a Cancel part way. Outputs must appear only in
// the output folder, under the names and with the bytes that the reference decode gives.
#include <cerrno>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "fuzz_target.h"
#include "reference_decode.h"
#include "runs/decode_run.h"
#include "runs/run_options.h"

namespace {

using namespace tavrel;
using namespace tavrel::fuzz;

// Asks for Cancel at the k-th query (counted from 1); never when k is 0.
class CancelAt final : public Progress {
  public:
    explicit CancelAt(std::uint64_t k) : k_(k) {}
    void SetRange(std::int64_t, std::int64_t) override {}
    void StepIt(std::int64_t steps) override { FUZZ_CHECK(steps >= 0); }
    void SetPos(std::int64_t) override {}
    bool IsCancelRequested() override { return k_ != 0 && ++queries_ == k_; }

  private:
    std::uint64_t k_;
    std::uint64_t queries_ = 0;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// What a run that was not cancelled must have done.
void CheckComplete(const DecodeRun& run, const ReferenceDecode& ref, bool read_fails,
                   const std::string& out) {
    FUZZ_CHECK(run.m_status == ref.status);
    if (ref.name_too_long) {
        FUZZ_CHECK(run.m_error && run.m_error->code == ENAMETOOLONG);
    } else if (read_fails) {
        FUZZ_CHECK(run.m_error && run.m_error->code == EIO);
    } else {
        FUZZ_CHECK(!run.m_error && run.m_errorText.empty());
    }
    FUZZ_CHECK(run.m_created.size() == ref.outputs.size());
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < ref.outputs.size(); ++i) {
        FUZZ_CHECK(ref.outputs[i].name.find('/') == std::string::npos);
        FUZZ_CHECK(run.m_created[i] == out + "/" + ref.outputs[i].name);
        expected[ref.outputs[i].name] = ref.outputs[i].bytes;
    }
    const bool last_incomplete = !ref.outputs.empty() && !ref.outputs.back().complete;
    FUZZ_CHECK(run.m_warning.empty() == !last_incomplete);
    if (last_incomplete) {
        FUZZ_CHECK(StartsWith(run.m_warning, texts::kWarning));
        FUZZ_CHECK(run.m_warning.find(ref.outputs.back().name + " is incomplete") !=
                   std::string::npos);
    }
    if (!ref.outputs.empty()) {
        FUZZ_CHECK(run.m_message == texts::kDecodeCreated + ref.outputs.back().name);
    } else if (ref.name_too_long || read_fails) {
        FUZZ_CHECK(run.m_message.empty());
    } else {
        FUZZ_CHECK(run.m_message == texts::kNotUuencoded);
    }
    FUZZ_CHECK(ListFolder(out) == expected);
}

// A cancelled run finishes a prefix of the reference's outputs; only the last may be cut
// short, and then it says so.
void CheckCancelled(const DecodeRun& run, const ReferenceDecode& ref, const std::string& out) {
    FUZZ_CHECK(!run.m_error);
    FUZZ_CHECK(run.m_created.size() <= ref.outputs.size());
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < run.m_created.size(); ++i) {
        FUZZ_CHECK(run.m_created[i] == out + "/" + ref.outputs[i].name);
        expected[ref.outputs[i].name] = ref.outputs[i].bytes;
    }
    if (!run.m_created.empty()) {
        const ReferenceOutput& last = ref.outputs[run.m_created.size() - 1];
        if (run.m_warning.empty()) {
            FUZZ_CHECK(last.complete);
        } else {
            FUZZ_CHECK(run.m_warning.find(last.name + " is incomplete") != std::string::npos);
            const auto found = ListFolder(out);
            const auto it = found.find(last.name);
            FUZZ_CHECK(it != found.end() && StartsWith(last.bytes, it->second));
            expected[last.name] = it->second;
        }
        FUZZ_CHECK(run.m_message == texts::kDecodeCreated + last.name);
    } else {
        FUZZ_CHECK(run.m_warning.empty());
        FUZZ_CHECK(run.m_message == texts::kNotUuencoded);
    }
    FUZZ_CHECK(ListFolder(out) == expected);
}

}  // namespace

TAVREL_FUZZ_TARGET(decode_run)(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Rng rng(HashBytes(data, size));
    RunOptions options;
    options.chunk_lines = 1 + rng.Below(rng.Below(2) ? 8 : 2000);
    options.block_bytes = 1 + rng.Below(rng.Below(2) ? 200 : 8192);
    const std::size_t max_piece = 1 + rng.Below(rng.Below(2) ? 16 : 100000);
    const std::uint64_t cancel_at = rng.Below(8) == 0 ? 1 + rng.Below(12) : 0;
    const bool read_fails = cancel_at == 0 && rng.Below(8) == 0;
    const std::size_t fail_at = read_fails ? rng.Below(size + 1) : size;

    ScratchFolder& scratch = ScratchFolder::Get();
    scratch.Clear();
    const std::string out = scratch.Sub("out");
    PieceSource source(text, rng, max_piece,
                       read_fails ? std::optional<std::size_t>(fail_at) : std::nullopt);
    CancelAt progress(cancel_at);
    DecodeRun run(source, size, out, progress, {}, options);
    FUZZ_CHECK(run.RunDecode() == run.m_status);

    const ReferenceDecode ref = DecodeReference(text.substr(0, fail_at));
    if (run.m_cancelled) {
        FUZZ_CHECK(cancel_at != 0);
        CheckCancelled(run, ref, out);
    } else {
        CheckComplete(run, ref, read_fails, out);
    }
    // Nothing may appear beside the output folder.
    FUZZ_CHECK(ListFolder(scratch.Root()).size() == 1);
    return 0;
}
