/*
 * Checks a scene's folder after a command has run. It compares a snapshot taken before with one
 * taken now: only the output paths of the scene's op may change or appear, and each new output
 * must be a regular file that was reported when the command could still report. The content is
 * then judged. A decoded file must equal the data, or be a beginning of it that a warning names.
 * Encoded parts are joined in order and decoded again in process with DecodeRun into the scene's
 * check folder, and the result is compared with the data. TextSource, NullLog and DecodeText exist
 * only for that second decode.
 */
#include "damage_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "runs/decode_run.h"
#include "runs/run_options.h"
#include "runs/texts.h"

namespace tavrel::faults {

namespace {

using ::testing::HasSubstr;

// Texts held in memory, for decoding what a command wrote.
class TextSource final : public platform::ByteSource {
  public:
    // Serves the text in pieces of at most `size` bytes and returns 0 once all of it has been
    // read. pos_ never passes text_.size(), so the subtraction cannot wrap.
    explicit TextSource(std::string text) : text_(std::move(text)) {}
    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override {
        const std::size_t take = std::min(size, text_.size() - pos_);
        std::memcpy(buffer, text_.data() + pos_, take);
        pos_ += take;
        return take;
    }

  private:
    std::string text_;
    std::size_t pos_ = 0;
};

// Log lines are dropped because DecodeText looks only at the run's status and the files it
// created.
class NullLog final : public LogSink {
  public:
    void AddLogLine(std::string) override {}
};

struct Decoded {
    int status = 0;
    std::string name;
    std::string bytes;
};

// Decodes into scene.Check() rather than the work folder, so this check adds nothing to the folder
// being judged. The name is the last created path with the folder and its '/' cut off. Every
// created file is unlinked so the check folder is empty for the next call.
Decoded DecodeText(const Scene& scene, std::string text) {
    const std::string folder = scene.Check();
    TextSource source(std::move(text));
    NoProgress progress;
    NullLog log;
    DecodeRun run(source, 0, folder, log, progress);
    Decoded decoded;
    run.RunDecode();
    decoded.status = run.m_status;
    const std::vector<std::string>& created = run.Result().created;
    if (!created.empty()) {
        decoded.name = created.back().substr(folder.size() + 1);
        decoded.bytes = ReadFile(created.back()).value_or("");
        for (const std::string& path : created) ::unlink(path.c_str());
    }
    return decoded;
}

// A numbered part: photo01.uue, photo02.uue, ... photo100.uue.
bool IsPartName(const std::string& path) {
    const std::string head = "work/photo", tail = ".uue";
    // At least two digits must lie between head and tail: "work/photo07.uue" passes, while
    // "work/photo7.uue" (one digit) and "work/photo.uue" (none) fail here.
    if (path.size() < head.size() + 2 + tail.size() || path.compare(0, head.size(), head) != 0 ||
        path.compare(path.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::string number = path.substr(head.size(), path.size() - head.size() - tail.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The paths each op may create or replace. The return after the switch covers a value that matches
// no case.
bool IsOutput(Op op, const std::string& path) {
    switch (op) {
        case Op::kEncode:
            return path == "work/photo.uue";
        case Op::kEncodeParts:
            return IsPartName(path);
        case Op::kDecode:
            return path == "work/decoded.bin";
        case Op::kJoin:
            return path == "work/joined.bin";
    }
    return false;
}

// Whether the user was told that `name` holds only part of what it should.
bool ToldIncomplete(const Outcome& outcome, const std::string& name) {
    // Each "Warning : " line is searched up to its newline. For a last line without a newline, end
    // is npos, substr takes the rest, and the next find from npos ends the loop.
    std::size_t at = 0;
    while ((at = outcome.messages.find("Warning : ", at)) != std::string::npos) {
        const std::size_t end = outcome.messages.find('\n', at);
        if (outcome.messages.substr(at, end - at).find(name) != std::string::npos) return true;
        at = end;
    }
    return false;
}

}  // namespace

void ExpectNoDamage(const Scene& scene, const Snapshot& before, const Outcome& outcome,
                    bool reported, const std::string& faulted) {
    // A path that existed before must be unchanged unless it is the faulted input or an output
    // file, which may have been replaced or removed.
    const Snapshot after = scene.Take();
    for (const auto& [path, entry] : before) {
        if (path == faulted) continue;
        const auto it = after.find(path);
        if (IsOutput(scene.op(), path) && entry.kind == 'f') continue;  // may be replaced
        EXPECT_TRUE(it != after.end() && it->second == entry) << path << " was changed";
    }
    // Entries that are new or changed go into outputs in the order the snapshot yields them; the
    // part-name check below relies on that order.
    std::vector<std::string> outputs;
    for (const auto& [path, entry] : after) {
        const auto old = before.find(path);
        if (old != before.end() && old->second == entry) continue;
        if (path == faulted) continue;
        ASSERT_TRUE(IsOutput(scene.op(), path)) << "stray file " << path << "\n"
                                                << outcome.messages;
        EXPECT_EQ(entry.kind, 'f') << path;
        outputs.push_back(path);
    }
    const bool encode = scene.op() == Op::kEncode || scene.op() == Op::kEncodeParts;
    for (const std::string& path : outputs) {
        // substr(5) drops the leading "work/" to give the name that messages use.
        const std::string name = path.substr(5);
        if (reported) {
            EXPECT_THAT(outcome.messages,
                        HasSubstr((encode ? texts::kEncodeCreated : texts::kDecodeCreated) + name))
                << path << " appeared without being reported";
        }
    }
    if (outputs.empty()) return;

    // Decode and join ops create a single output, so the first entry is the one judged.
    if (!encode) {
        // The decoded file itself: whole, or a beginning of it that the user was told about.
        const std::string name = outputs.front().substr(5);
        const std::string bytes = ReadFile(scene.root() + "/" + outputs.front()).value_or("");
        if (ToldIncomplete(outcome, name)) {
            EXPECT_EQ(scene.Data().compare(0, bytes.size(), bytes), 0)
                << name << " is not a beginning of the data";
        } else {
            EXPECT_TRUE(bytes == scene.Data())
                << name << " differs from the data, and no one was told";
        }
        return;
    }
    // Encoded text: the parts must be 01, 02, ... from the first, and decode to the data, or
    // (when the user was told) to a beginning of it.
    std::string text;
    // The parts' texts are joined in order into one text, so that a single decode rebuilds the
    // whole file.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (scene.op() == Op::kEncodeParts) {
            const std::string expected =
                std::string("work/photo") + (i < 9 ? "0" : "") + std::to_string(i + 1) + ".uue";
            EXPECT_EQ(outputs[i], expected);
        }
        text += ReadFile(scene.root() + "/" + outputs[i]).value_or("");
    }
    const Decoded decoded = DecodeText(scene, text);
    EXPECT_EQ(decoded.name, scene.DataName());
    // Status 2 together with bytes equal to the data ends the check. Anything else must at least
    // be a beginning of the data, and a command that could report must have said it failed.
    if (decoded.status == 2 && decoded.bytes == scene.Data()) return;
    EXPECT_EQ(scene.Data().compare(0, decoded.bytes.size(), decoded.bytes), 0)
        << "the text does not decode to a beginning of the data";
    if (reported) {
        EXPECT_TRUE(outcome.failed)
            << "the text holds only part of the data, and no one was told:\n"
            << outcome.messages;
    }
}

}  // namespace tavrel::faults
