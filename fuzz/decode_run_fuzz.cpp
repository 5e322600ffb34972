// The decode run over arbitrary bytes, read in pieces of random sizes with random chunk and
// block sizes, sometimes with a read error or a Cancel part way, sometimes cut into part files
// joined as Decode Multipart joins them, with the join's checks watching. Outputs must appear
// only in the output folder, under the names and with the bytes that the reference decode
// gives; a join's warnings must be those of the checks' reference. A text of one yEnc section
// alone in its plainest shape is judged against a reference of its own (ReferenceYencAlone);
// other texts with yEnc lines, and messages, against what any run must do.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codec/crc32.h"
#include "codec/yenc_codec.h"
#include "fuzz_support.h"
#include "fuzz_target.h"
#include "mail/message_scanner.h"
#include "reference_decode.h"
#include "runs/decode_run.h"
#include "runs/join_checks.h"
#include "runs/part_join.h"
#include "runs/run_options.h"
#include "runs/texts.h"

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

class LinesLog final : public LogSink {
  public:
    void AddLogLine(std::string line) override { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

// The log of a run that finished `outputs`: a "Created file :" line for each, in order, each
// incomplete one followed by its warning (and the last one too when `last_cut`); `notice`
// (when given) when there was no section.
void CheckLog(const std::vector<std::string>& log, const std::vector<ReferenceOutput>& outputs,
              bool last_cut, const char* notice) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const ReferenceOutput& output = outputs[i];
        FUZZ_CHECK(at < log.size() && log[at] == texts::kDecodeCreated + output.name);
        ++at;
        if (!output.complete || (last_cut && i + 1 == outputs.size())) {
            FUZZ_CHECK(at < log.size() && StartsWith(log[at], texts::kWarning));
            FUZZ_CHECK(log[at].find(output.name + " is incomplete") != std::string::npos);
            ++at;
        }
    }
    if (notice) {
        FUZZ_CHECK(at < log.size() && log[at] == notice);
        ++at;
    }
    FUZZ_CHECK(at == log.size());
}

// Whether a line of the text begins "=y": a yEnc keyword line, which the reference decode
// does not know.
bool HasYencLine(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, 2) == "=y") return true;
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return false;
}

// Whether the decode follows `text` as a message, a mailbox or an article (the reference
// decode knows texts that are not).
bool TakenForMessage(std::string_view text) {
    mail::MessageScanner scanner;
    std::vector<mail::ScanStep> steps;
    std::size_t pos = 0;
    while (pos < text.size() && !scanner.Plain()) {
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        const std::size_t after = pos + piece.text.size();
        scanner.Take(piece.text, piece.cut,
                     piece.cut ? std::string_view() : text.substr(after, piece.next - after),
                     steps);
        pos = piece.next;
    }
    scanner.Finish(steps);
    return scanner.IsMail();
}

// What a run over a text with yEnc lines must have done, whatever its sections: ended with
// its outputs in the output folder alone, none larger than the text (no claimed size is ever
// written), each logged.
void CheckYenc(const DecodeRun& run, const std::vector<std::string>& log, std::size_t size,
               const std::string& out) {
    const RunResult& result = run.Result();
    const auto found = ListFolder(out);
    for (const auto& [name, bytes] : found) {
        FUZZ_CHECK(bytes.size() <= size);
        FUZZ_CHECK(std::find(log.begin(), log.end(), texts::kDecodeCreated + name) != log.end());
    }
    // Two sections of one name make one file: the later replaces the earlier.
    if (!result.error && !result.cancelled) {
        std::set<std::string> created;
        for (const std::string& path : result.created)
            created.insert(std::filesystem::path(path).filename().string());
        FUZZ_CHECK(created.size() == found.size());
    }
}

// The decode of a text that is one yEnc section alone, in the plainest shape: a first line
// "=ybegin line=L size=S name=NAME" (a plain name, S of at most nine digits), body lines that
// begin neither with "=y" nor with "begin", and a last line "=yend size=N" with or without
// " crc32=HHHHHHHH" (lower case), nothing after it but its line end. Nothing for any other text.
// The body is read in the pieces the line reader gives and decoded by the reference codec's
// step; the output is complete when both sizes are the bytes' count and the CRC-32, when
// stated, is theirs.
std::optional<ReferenceDecode> ReferenceYencAlone(std::string_view text) {
    static const std::regex begin_line(
        "=ybegin line=[0-9]{1,4} size=([0-9]{1,9}) name=([A-Za-z0-9]{1,20}(\\.[A-Za-z0-9]{1,8})?)");
    static const std::regex end_line("=yend size=([0-9]{1,9})( crc32=([0-9a-f]{8}))?");
    ReferencePiece piece = ReferenceNextPiece(text, 0);
    std::match_results<std::string_view::const_iterator> begin;
    if (piece.cut || !std::regex_match(piece.text.begin(), piece.text.end(), begin, begin_line))
        return std::nullopt;
    ReferenceOutput output;
    output.name = begin[2].str();
    std::string bytes;
    YencDecoder decoder;
    bool line_start = true;
    for (std::size_t pos = piece.next; pos < text.size(); pos = piece.next) {
        piece = ReferenceNextPiece(text, pos);
        if (line_start && StartsWith(piece.text, "begin")) return std::nullopt;
        if (line_start && StartsWith(piece.text, "=y")) {
            std::match_results<std::string_view::const_iterator> end;
            if (piece.cut || piece.next != text.size() ||
                !std::regex_match(piece.text.begin(), piece.text.end(), end, end_line))
                return std::nullopt;
            const std::string crc = Hex8(Crc32(bytes.data(), bytes.size()));
            output.complete = begin[1].str() == std::to_string(bytes.size()) &&
                              end[1].str() == std::to_string(bytes.size()) &&
                              (!end[2].matched || end[3].str() == crc);
            output.bytes = std::move(bytes);
            ReferenceDecode ref;
            ref.outputs.push_back(std::move(output));
            ref.status = 2;
            return ref;
        }
        std::string out(piece.text.size(), '\0');
        out.resize(decoder.DecodePiece(piece.text, reinterpret_cast<unsigned char*>(out.data()),
                                       piece.cut));
        bytes += out;
        line_start = !piece.cut;
    }
    return std::nullopt;  // no =yend line
}

bool AnyIncomplete(const std::vector<ReferenceOutput>& outputs) {
    for (const ReferenceOutput& output : outputs) {
        if (!output.complete) return true;
    }
    return false;
}

// What a run that was not cancelled must have done.
void CheckComplete(const DecodeRun& run, const std::vector<std::string>& log,
                   const ReferenceDecode& ref, bool read_fails, const std::string& out) {
    const RunResult& result = run.Result();
    FUZZ_CHECK(run.m_status == ref.status);
    if (ref.name_too_long) {
        FUZZ_CHECK(result.error && result.error->file.code == ENAMETOOLONG);
    } else if (read_fails) {
        FUZZ_CHECK(result.error && result.error->file.code == EIO);
    } else {
        FUZZ_CHECK(!result.error);
    }
    FUZZ_CHECK(result.created.size() == ref.outputs.size());
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < ref.outputs.size(); ++i) {
        FUZZ_CHECK(ref.outputs[i].name.find('/') == std::string::npos);
        FUZZ_CHECK(result.created[i] == out + "/" + ref.outputs[i].name);
        expected[ref.outputs[i].name] = ref.outputs[i].bytes;
    }
    FUZZ_CHECK(result.incomplete == AnyIncomplete(ref.outputs));
    FUZZ_CHECK(result.refused.size() == ref.refused);
    const bool none = ref.status == 0 && !ref.name_too_long && !read_fails;
    CheckLog(log, ref.outputs, false, none ? texts::kNotUuencoded : nullptr);
    if (!ref.outputs.empty()) {
        FUZZ_CHECK(run.m_message == texts::kDecodeCreated + ref.outputs.back().name);
    } else if (!none) {
        FUZZ_CHECK(run.m_message.empty());
    } else {
        FUZZ_CHECK(run.m_message == texts::kNotUuencoded);
    }
    FUZZ_CHECK(ListFolder(out) == expected);
}

// A cancelled run finishes a prefix of the reference's outputs; only the last may be cut
// short beyond what the reference says, and then it says so (under a name of its own when an
// earlier output has its name).
void CheckCancelled(const DecodeRun& run, const std::vector<std::string>& log,
                    const ReferenceDecode& ref, const std::string& out) {
    const RunResult& result = run.Result();
    FUZZ_CHECK(!result.error);
    FUZZ_CHECK(result.created.size() <= ref.outputs.size());
    std::vector<ReferenceOutput> finished(ref.outputs.begin(),
                                          ref.outputs.begin() + result.created.size());
    bool last_cut = false;
    if (!finished.empty()) {
        ReferenceOutput& last = finished.back();
        const std::string made = result.created.back().substr(out.size() + 1);
        if (made != last.name) {
            // Kept beside an earlier output of its name: it was cut short by the Cancel.
            FUZZ_CHECK(last.complete && StartsWith(made, last.name + ".incomplete"));
            last.name = made;
            last_cut = true;
        } else if (last.complete) {
            last_cut = !log.empty() && StartsWith(log.back(), texts::kWarning) &&
                       log.back().find(last.name + " is incomplete") != std::string::npos &&
                       log.size() >= 2 && log[log.size() - 2] == texts::kDecodeCreated + last.name;
        }
    }
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < finished.size(); ++i) {
        FUZZ_CHECK(result.created[i] == out + "/" + finished[i].name);
        expected[finished[i].name] = finished[i].bytes;
    }
    // Cancelled before any begin line, the run says so.
    const bool none = run.m_status == 0;
    CheckLog(log, finished, last_cut, none ? texts::kCancelledBeforeSection : nullptr);
    if (!finished.empty()) {
        const ReferenceOutput& last = finished.back();
        if (last_cut || !last.complete) {
            // Cancelled while it was decoded: what it holds is where the run stopped.
            const auto found = ListFolder(out);
            const auto it = found.find(last.name);
            FUZZ_CHECK(it != found.end() && StartsWith(last.bytes, it->second));
            expected[last.name] = it->second;
        }
        FUZZ_CHECK(result.incomplete == (last_cut || AnyIncomplete(finished)));
        FUZZ_CHECK(run.m_message == texts::kDecodeCreated + last.name);
    } else {
        FUZZ_CHECK(run.m_message == (none ? texts::kCancelledBeforeSection : ""));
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

    const bool join = !read_fails && rng.Below(4) == 0;

    ScratchFolder& scratch = ScratchFolder::Get();
    scratch.Clear();
    const std::string out = scratch.Sub("out");
    PieceSource source(text, rng, max_piece,
                       read_fails ? std::optional<std::size_t>(fail_at) : std::nullopt);
    // For a join: the text cut at random places (some parts may be empty), one file a part.
    std::vector<std::size_t> starts{0};
    std::vector<std::string> names;
    PartsSource joined;
    if (join) {
        for (std::uint64_t cuts = rng.Below(6); cuts > 0; --cuts)
            starts.push_back(rng.Below(size + 1));
        std::sort(starts.begin(), starts.end());
        const std::string folder = scratch.Sub("parts");
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : size;
            names.push_back("part" + std::to_string(i + 1));
            const std::string path = folder + "/" + names.back();
            WriteWholeFile(path, text.substr(starts[i], end - starts[i]));
            FUZZ_CHECK(!joined.Add(path));
        }
    }
    JoinChecks checks(joined);
    CancelAt progress(cancel_at);
    LinesLog log;
    DecodeRun run(join ? static_cast<platform::ByteSource&>(joined) : source, size, out, log,
                  progress, join ? joined.Identities() : std::vector<platform::FileIdentity>{},
                  options);
    if (join) run.SetLineObserver(&checks);
    FUZZ_CHECK(&run.RunDecode() == &run.Result());

    if (!join && !read_fails && cancel_at == 0) {
        if (const std::optional<ReferenceDecode> ref = ReferenceYencAlone(text)) {
            CheckComplete(run, log.lines, *ref, false, out);
            FUZZ_CHECK(ListFolder(scratch.Root()).size() == 1u);
            return 0;
        }
    }
    if (HasYencLine(text) || TakenForMessage(text.substr(0, fail_at))) {
        // yEnc sections are judged against their own reference in the tests of the run, and
        // so are the parts of messages.
        CheckYenc(run, log.lines, size, out);
        FUZZ_CHECK(ListFolder(scratch.Root()).size() == (join ? 2u : 1u));
        return 0;
    }
    const ReferenceDecode ref = DecodeReference(text.substr(0, fail_at));
    if (run.Result().cancelled) {
        FUZZ_CHECK(cancel_at != 0);
        CheckCancelled(run, log.lines, ref, out);
    } else {
        CheckComplete(run, log.lines, ref, read_fails, out);
    }
    if (join) {
        const std::vector<std::string> warnings = checks.Warnings(run.Result());
        if (!run.Result().cancelled) {
            FUZZ_CHECK(warnings == (run.Result().error
                                        ? std::vector<std::string>{}
                                        : ReferenceJoinWarnings(text, starts, names)));
        }
    }
    // Nothing may appear beside the output folder (and the parts' folder of a join).
    FUZZ_CHECK(ListFolder(scratch.Root()).size() == (join ? 2u : 1u));
    return 0;
}
