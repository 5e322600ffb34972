// Whole decode and encode runs forced to each supported line path, read in blocks and pieces of
// many sizes: every combination must write the same files, and Cancel, parts and progress
// must fall on the same lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "platform/test_hooks.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "supported_paths.h"
#include "test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

using testing::MemorySource;
using testing::RandomBytes;
using testing::ReferenceText;
using testing::VectorLog;

std::string ReadWhole(const fs::path& path) {
    return testing::ReadFile(path.string());
}

// Records what a run reports, and asks for Cancel at the `cancel_at`-th query (1 = first).
testing::RecordingProgress CancelAt(int cancel_at) {
    testing::RecordingProgress progress;
    if (cancel_at > 0) progress.cancel_at = {cancel_at};
    return progress;
}

class TempFolderTest : public ::testing::Test {
  protected:
    std::size_t FilesInFolder() const { return dir_.List().size(); }

    testing::TempDir dir_;
    const fs::path folder_ = dir_.path();
};

class RunPathsTest : public TempFolderTest, public ::testing::WithParamInterface<std::string> {
  protected:
    RunOptions Options(std::size_t block_bytes, std::size_t chunk_lines) const {
        RunOptions options;
        options.block_bytes = block_bytes;
        options.chunk_lines = chunk_lines;
        options.line_codec = FindLineCodec(GetParam());
        return options;
    }

    struct DecodeResult {
        int status = 0;
        std::string message;
        std::string output;
        std::int64_t stepped = 0;
    };

    DecodeResult Decode(std::string_view text, RunOptions options, std::size_t piece = SIZE_MAX,
                        int cancel_at = 0) {
        MemorySource source(text, piece);
        testing::RecordingProgress progress = CancelAt(cancel_at);
        VectorLog log;
        DecodeRun run(source, text.size(), folder_.string(), log, progress, {}, options);
        DecodeResult result;
        run.RunDecode();
        result.status = run.m_status;
        result.message = run.m_message;
        result.stepped = progress.stepped_;
        for (const std::string& path : run.Result().created) {
            result.output += ReadWhole(path);
            fs::remove(path);
        }
        return result;
    }
};

// A text with everything a reader meets: mail lines, a long begin line, standard lines with
// both line ends, lines longer than 80 characters, blank lines, short and damaged lines, the
// end marker and what follows it, and a second section.
std::string MessyText() {
    const std::string first = ReferenceText("first.bin", RandomBytes(45 * 97 + 13, 1));
    const std::string second = ReferenceText("second.bin", RandomBytes(45 * 130, 2), "\r\n");
    std::string text = "From: someone\r\nSubject: files\n\n";
    std::size_t line_no = 0;
    for (std::size_t at = 0; at < first.size();) {
        const std::size_t end = first.find('\n', at) + 1;
        std::string line = first.substr(at, end - at);
        at = end;
        if (++line_no % 23 == 0) line.insert(line.size() - 1, "\r");  // CR LF
        if (line_no % 31 == 0) text += std::string(100, 'M') + "\n";  // cut in pieces
        if (line_no % 37 == 0) text += "\n";                          // blank
        if (line_no % 41 == 0)
            text += "M" + std::string(59, '!') + "\n";  // one short: a zero ends it
        if (line_no % 43 == 0) text += "&" + std::string(8, '$') + "\n";   // a short body line
        if (line_no % 47 == 0) text += "&" + std::string(24, '$') + "\n";  // too long: skipped
        text += line;
    }
    return text + "trailing words\n" + second + "after the end";
}

TEST_P(RunPathsTest, DecodeGivesTheSameFilesForEveryBlockSize) {
    const std::string source = RandomBytes(45 * 300 + 22, 3);
    std::string mixed = ReferenceText("mixed.bin", source);
    for (std::size_t at = 0, n = 0; (at = mixed.find('\n', at)) != std::string::npos; at += 2) {
        if (++n % 3 == 0) mixed.insert(at, "\r");
    }
    const std::string texts[] = {ReferenceText("plain.bin", source), mixed, MessyText()};
    for (const std::string& text : texts) {
        RunOptions reference_options;
        reference_options.line_codec = &ScalarLineCodec();
        const DecodeResult want = Decode(text, reference_options);
        ASSERT_EQ(want.status, 2);
        if (&text != &texts[2]) {
            ASSERT_EQ(want.output, source);
        }
        std::vector<std::size_t> blocks;
        for (std::size_t b = 1; b <= 200; ++b) blocks.push_back(b);
        blocks.push_back(4096);
        for (const std::size_t block : blocks) {
            // Chunks of 1 to 17 lines, and one larger than the text.
            const std::size_t chunk = block == 4096 ? 16384 : 1 + block % 17;
            const DecodeResult got = Decode(text, Options(block, chunk), 1 + block % 251);
            ASSERT_EQ(got.output, want.output) << "block " << block << ", chunk " << chunk;
            ASSERT_EQ(got.message, want.message);
            ASSERT_EQ(got.status, 2);
        }
    }
}

TEST_P(RunPathsTest, DecodeCancelsOnAChunkBoundary) {
    // The k-th query comes after k - 1 chunks of lines: the begin line and then body lines.
    const std::string source = RandomBytes(45 * 200, 4);
    const std::string text = ReferenceText("cancelled.bin", source, "\r\n");
    for (const std::size_t chunk : {1, 2, 7, 64}) {
        for (const int cancel_at : {1, 2, 3, 4}) {
            const DecodeResult got = Decode(text, Options(4096, chunk), SIZE_MAX, cancel_at);
            const std::size_t lines = chunk * static_cast<std::size_t>(cancel_at - 1);
            const std::size_t body = lines == 0 ? 0 : lines - 1;
            EXPECT_EQ(got.stepped, static_cast<std::int64_t>(lines)) << chunk << " " << cancel_at;
            EXPECT_EQ(got.output, source.substr(0, body * kBlockBytes))
                << chunk << " " << cancel_at;
            EXPECT_EQ(got.status, lines == 0 ? 0 : 1);
        }
    }
}

TEST_P(RunPathsTest, DecodeStepsOncePerLineRead) {
    // 1 begin line, 200 body lines (two of them split by a long line), the end marker, "end".
    std::string text = ReferenceText("steps.bin", RandomBytes(45 * 200, 5));
    text.insert(text.find('\n') + 1, std::string(170, 'x') + "\n");  // three pieces of a line
    for (const std::size_t chunk : {1, 5, 16384}) {
        EXPECT_EQ(Decode(text, Options(4096, chunk)).stepped, 1 + 3 + 200 + 2) << chunk;
    }
}

struct EncodeCase {
    std::size_t size;   // bytes of input
    std::size_t chunk;  // lines per chunk
    std::size_t block;  // bytes per read block
    int part_kb;        // 0: one output
};

const EncodeCase kEncodeCases[] = {
    {0, 16384, 1 << 20, 0},
    {1, 16384, 1 << 20, 0},
    {44, 3, 62, 0},
    {45, 1, 62, 0},
    {46, 1, 62, 0},
    {90, 2, 124, 0},
    {91, 2, 124, 0},
    {45 * 300, 7, 200, 0},
    {45 * 300 + 1, 7, 62 * 7, 0},
    {45 * 1000 - 1, 64, 62 * 5, 0},
    {2000, 16384, 1 << 20, 1},
    {2000, 3, 62, 1},
    {45 * 500 + 7, 10, 62 * 4, 2},
    {45 * 33, 33, 62 * 33, 2},
    {45 * 32 + 1, 16384, 1 << 20, 2},
};

TEST_P(RunPathsTest, EncodeWritesTheReferenceTextForEveryPieceSize) {
    for (const EncodeCase& c : kEncodeCases) {
        const std::string source = RandomBytes(c.size, static_cast<unsigned>(c.size));
        const std::string want = ReferenceText("input.dat", source);
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{45}, std::size_t{4096}, SIZE_MAX}) {
            MemorySource input(source, piece);
            testing::RecordingProgress progress;
            VectorLog log;
            EncodeRun run(input, source.size(), c.part_kb, "/somewhere/input.dat", log, progress,
                          folder_.string(), {}, Options(c.block, c.chunk));
            run.RunEncode();
            ASSERT_FALSE(run.Result().error) << testing::ErrorText(run.Result());
            std::string joined;
            const std::size_t lines_per_part = static_cast<std::size_t>(c.part_kb) * 1024 / 62;
            for (std::size_t i = 0; i < run.Result().created.size(); ++i) {
                const std::string part = ReadWhole(run.Result().created[i]);
                fs::remove(run.Result().created[i]);
                // Every part but the last holds exactly its lines, the begin line included.
                if (c.part_kb > 0 && i + 1 < run.Result().created.size()) {
                    EXPECT_EQ(static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n')),
                              lines_per_part)
                        << "part " << i + 1 << " of " << c.size << " bytes";
                }
                joined += part;
            }
            const std::size_t lines = (c.size + kBlockBytes - 1) / kBlockBytes;
            const std::size_t parts =
                c.part_kb == 0
                    ? 1
                    : std::max<std::size_t>(1, (lines + 1 + lines_per_part - 1) / lines_per_part);
            ASSERT_EQ(run.Result().created.size(), parts) << c.size << " bytes, piece " << piece;
            ASSERT_EQ(log.lines.size(), parts);
            ASSERT_EQ(joined, want) << c.size << " bytes, chunk " << c.chunk << ", block "
                                    << c.block << ", piece " << piece;
            ASSERT_EQ(progress.stepped_, static_cast<std::int64_t>(lines));
            ASSERT_EQ(progress.queries_, static_cast<int>((lines + c.chunk - 1) / c.chunk));
        }
    }
}

TEST_P(RunPathsTest, EncodeCancelsOnAChunkBoundary) {
    // The k-th query comes after k - 1 chunks of blocks; the text holds exactly the lines of
    // what was read.
    const std::string source = RandomBytes(45 * 100 + 10, 6);
    for (const std::size_t chunk : {1, 3, 16}) {
        for (const std::size_t block :
             {std::size_t{62}, std::size_t{62 * 2}, std::size_t{1} << 20}) {
            for (const int cancel_at : {1, 2, 5}) {
                MemorySource input(source, SIZE_MAX);
                testing::RecordingProgress progress = CancelAt(cancel_at);
                VectorLog log;
                EncodeRun run(input, source.size(), 0, "cut.bin", log, progress, folder_.string(),
                              {}, Options(block, chunk));
                run.RunEncode();
                const std::size_t blocks = chunk * static_cast<std::size_t>(cancel_at - 1);
                ASSERT_EQ(run.Result().created.size(), 1u);
                EXPECT_TRUE(run.Result().cancelled);
                // A stopped text is the whole text of what was read, without its end lines.
                std::string expected =
                    ReferenceText("cut.bin", source.substr(0, blocks * kBlockBytes));
                ASSERT_TRUE(expected.ends_with("`\nend\n"));
                expected.resize(expected.size() - 6);
                EXPECT_EQ(ReadWhole(run.Result().created[0]), expected)
                    << chunk << " " << block << " " << cancel_at;
                EXPECT_EQ(progress.stepped_, static_cast<std::int64_t>(blocks));
                fs::remove(run.Result().created[0]);
            }
        }
    }
}

// Outputs are written a block at a time; a write that fails, at whatever point, stops the run
// with the file's name and the system's reason, and leaves no output behind.
class WriteFailureTest : public TempFolderTest {};

TEST_F(WriteFailureTest, StopsEncodeAndDecodeWithTheReasonAndNoOutput) {
    const std::string source = RandomBytes(45 * 400 + 3, 7);
    const std::string text = ReferenceText("failing.bin", source);
    RunOptions options;
    options.block_bytes = 62 * 16;  // many blocks, so that the failure can fall in any of them
    options.chunk_lines = 40;
    for (const std::int64_t budget : {0, 1, 62 * 16 - 1, 62 * 16 * 3 + 5, 45 * 400}) {
        std::optional<platform::hooks::ScopedWriteFailure> disk_full;
        disk_full.emplace(budget, ENOSPC);
        MemorySource input(source, SIZE_MAX);
        testing::RecordingProgress progress;
        VectorLog log;
        EncodeRun encode(input, source.size(), 0, "failing.bin", log, progress, folder_.string(),
                         {}, options);
        encode.RunEncode();
        ASSERT_TRUE(encode.Result().error.has_value()) << "budget " << budget;
        EXPECT_EQ(encode.Result().error->file.code, ENOSPC);
        const std::string encode_error = testing::ErrorText(encode.Result());
        EXPECT_EQ(encode_error.rfind(texts::kCouldNotWrite, 0), 0u) << encode_error;
        EXPECT_NE(encode_error.find("failing.uue"), std::string::npos) << encode_error;
        EXPECT_TRUE(encode.Result().created.empty());
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(FilesInFolder(), 0u);

        disk_full.reset();
        disk_full.emplace(budget, ENOSPC);
        MemorySource encoded(text, SIZE_MAX);
        VectorLog decode_log;
        DecodeRun decode(encoded, text.size(), folder_.string(), decode_log, progress, {}, options);
        decode.RunDecode();
        ASSERT_TRUE(decode.Result().error.has_value()) << "budget " << budget;
        EXPECT_EQ(decode.Result().error->file.code, ENOSPC);
        const std::string decode_error = testing::ErrorText(decode.Result());
        EXPECT_NE(decode_error.find("failing.bin"), std::string::npos) << decode_error;
        EXPECT_TRUE(decode.Result().created.empty());
        EXPECT_EQ(FilesInFolder(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(SupportedPaths, RunPathsTest, ::testing::ValuesIn(SupportedPathNames()),
                         PathTestName);

}  // namespace
}  // namespace tavrel
