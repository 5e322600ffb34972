// The yEnc form of the encode run: its keyword lines, its lines, its parts and what it refuses.
// Texts are read back with the codec's reference decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codec/crc32.h"
#include "codec/yenc_codec.h"
#include "runs/encode_run.h"
#include "runs/yenc_text.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::Exists;
using testing::RandomBytes;
using testing::ReadFile;
using testing::RecordingProgress;
using testing::TempDir;
using testing::VectorLog;
using testing::WriteFile;

struct Encoded {
    std::vector<std::string> log;
    std::string error;
    RecordingProgress progress;
};

// Runs one yEnc encode of `input` into `dir`, with the output named after `name` (hello.txt gives
// hello.yenc); part_kb 0 asks for a single text, and `chunk` goes in as the run's first option.
Encoded EncodeYenc(platform::ByteSource& input, std::uint64_t size, const TempDir& dir,
                   const std::string& name, int part_kb, std::vector<int> cancel_at = {},
                   std::size_t chunk = 16384) {
    Encoded result;
    VectorLog log;
    // The cancel points are set before the run is built and started, since the run reports its
    // progress to this recorder as it goes.
    result.progress.cancel_at = std::move(cancel_at);
    EncodeRun run(input, size, part_kb, dir / name, log, result.progress, dir.path(), {},
                  RunOptions{chunk});
    run.SetForm(EncodeForm::kYenc);
    run.RunEncode();
    result.log = log.lines;
    result.error = testing::ErrorText(run.Result());
    return result;
}

// Encodes a file already written in `dir`, taking the size from the opened file, so the size the
// run is told matches the bytes it will read.
Encoded EncodeYencFile(const TempDir& dir, const std::string& name, int part_kb = 0,
                       std::vector<int> cancel_at = {}, std::size_t chunk = 16384) {
    platform::File input = testing::OpenForReading(dir / name);
    return EncodeYenc(input, input.Size(), dir, name, part_kb, std::move(cancel_at), chunk);
}

// A text read back: its keyword lines by keyword, its fields, and its body decoded.
struct Text {
    std::string begin, part, end;
    std::string body;
    // Measured over body lines only; keyword lines may be longer.
    std::size_t longest_line = 0;
    // Stays true until one line, an empty one included, lacks its CR before the LF.
    bool lines_end_crlf = true;
};

// Splits the text at LF and sorts each line by its keyword prefix, so a later line of the same
// keyword replaces an earlier one; every other line is decoded into `body` with one decoder shared
// by the whole text.
Text ReadYenc(const std::string& bytes) {
    Text text;
    YencDecoder decoder;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        // A text that does not end in LF still gives its last piece as a line.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        // When the text ends in LF, `at` reaches its size here, so no empty line after it is read.
        at = end + 1;
        if (line.empty() || line.back() != '\r') text.lines_end_crlf = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // rfind at position 0 is a prefix test; the trailing space keeps a line such as "=ybeginx"
        // out of the keyword lines.
        if (line.rfind("=ybegin ", 0) == 0) {
            text.begin = line;
        } else if (line.rfind("=ypart ", 0) == 0) {
            text.part = line;
        } else if (line.rfind("=yend ", 0) == 0) {
            text.end = line;
        } else {
            text.longest_line = std::max(text.longest_line, line.size());
            // Decoding gives at most one byte per character, so the line's length is room enough;
            // the buffer is then cut to the count returned.
            std::string out(line.size(), '\0');
            out.resize(
                decoder.DecodePiece(line, reinterpret_cast<unsigned char*>(out.data()), false));
            text.body += out;
        }
    }
    return text;
}

// Eight lowercase hex digits, zero-padded, as the =yend lines print CRCs; nine chars leave room
// for snprintf's NUL.
std::string Hex(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// Bytes that a careful writer escapes wherever they fall in a line: every critical result
// ((b + 42) mod 256 of NUL, LF, CR, '=', TAB, SPACE, '.'), between random bytes.
std::string CriticalBytes(std::size_t size, std::uint32_t seed) {
    std::string data = RandomBytes(size, seed);
    // Each value plus 42, mod 256, gives one critical character: 214 gives 0, 224 gives LF (266),
    // 227 CR, 19 '=', 223 TAB, 246 SPACE, 4 '.'.
    const unsigned char critical[] = {214, 224, 227, 19, 223, 246, 4};
    // Every third byte is replaced; because i steps by 3 and 3 and 7 share no factor, i % 7 runs
    // through 0, 3, 6, 2, 5, 1, 4, so each critical byte lands at many places within the lines.
    for (std::size_t i = 0; i < data.size(); i += 3) data[i] = static_cast<char>(critical[i % 7]);
    return data;
}

TEST(YencEncode, SingleTextAsWritten) {
    TempDir dir;
    WriteFile(dir / "hello.txt", "hello world\n");
    const Encoded got = EncodeYencFile(dir, "hello.txt");
    EXPECT_EQ(std::vector<std::string>{"Created file : hello.yenc"}, got.log);
    // The CRC-32 of "hello world\n" as zlib computes it.
    EXPECT_EQ(
        "=ybegin line=128 size=12 name=hello.txt\r\n"
        "\x92\x8f\x96\x96\x99J\xa1\x99\x9c\x96\x8e"
        "4\r\n"
        "=yend size=12 crc32=af083b2d\r\n",
        ReadFile(dir / "hello.yenc"));

    // An empty file still gets both keyword lines and no body line, with the CRC-32 of no bytes,
    // 00000000.
    WriteFile(dir / "empty", "");
    EncodeYencFile(dir, "empty");
    EXPECT_EQ("=ybegin line=128 size=0 name=empty\r\n=yend size=0 crc32=00000000\r\n",
              ReadFile(dir / "empty.yenc"));
}

TEST(YencEncode, SingleTextsDecodeToTheirBytes) {
    // Sizes around one and two lines of 128 bytes, around a page, and a megabyte, so texts end on
    // a full line, one byte past it, and one short.
    for (const std::size_t size : {1, 63, 64, 127, 128, 129, 255, 256, 4097, 1 << 20}) {
        for (const bool critical : {false, true}) {
            TempDir dir;
            const std::string data = critical ? CriticalBytes(size, size) : RandomBytes(size, 7);
            WriteFile(dir / "data.bin", data);
            // A chunk of 3 pushes each input through the run in many small pieces.
            const Encoded got = EncodeYencFile(dir, "data.bin", 0, {}, 3);
            ASSERT_EQ(std::vector<std::string>{"Created file : data.yenc"}, got.log) << size;
            const Text text = ReadYenc(ReadFile(dir / "data.yenc"));
            EXPECT_EQ("=ybegin line=128 size=" + std::to_string(size) + " name=data.bin",
                      text.begin);
            // A single text carries no =ypart line.
            EXPECT_EQ("", text.part);
            EXPECT_EQ("=yend size=" + std::to_string(size) +
                          " crc32=" + Hex(Crc32(data.data(), data.size())),
                      text.end);
            EXPECT_TRUE(text.body == data) << size << " " << critical;
            EXPECT_TRUE(text.lines_end_crlf);
            // 128 characters, one more where an escape comes last.
            EXPECT_LE(text.longest_line, kYencLineChars + 1);
            // Even the one-byte input must report 100 percent at the end.
            EXPECT_EQ(100, got.progress.Percent());
        }
    }
}

// Each part carries the bytes of the full lines its size holds (1 KB: seven lines of 128
// characters and their CR LF, 4 KB: 31), names its range, its own CRC and its size; the whole
// file's CRC goes in the last.
TEST(YencEncode, PartsCarryTheirRangesAndJoinToTheFile) {
    struct Row {
        std::size_t size;
        int kb;
        std::size_t parts;
    };
    // 896 bytes is exactly one 1 KB part (1024 / 130 = 7 lines of 128), so 897 spills into a
    // second; 5000 / 896 rounds up to 6; at 4 KB a part holds 31 lines or 3968 bytes, and 200000
    // needs 51; 114688 is 128 parts of 896, enough to widen the numbers to three digits; an empty
    // file still makes one part.
    for (const Row& row : {Row{1, 1, 1}, Row{896, 1, 1}, Row{897, 1, 2}, Row{5000, 1, 6},
                           Row{200000, 4, 51}, Row{0, 1, 1}, Row{114688, 1, 128}}) {
        TempDir dir;
        const std::string data = CriticalBytes(row.size, static_cast<std::uint32_t>(row.size));
        WriteFile(dir / "photo.jpg", data);
        const Encoded got = EncodeYencFile(dir, "photo.jpg", row.kb);
        ASSERT_EQ(row.parts, got.log.size()) << row.size;
        // Part numbers are zero-padded to two digits, or to three once a set has 100 parts or
        // more.
        const std::size_t width = row.parts >= 100 ? 3 : 2;
        std::string joined;
        for (std::size_t part = 1; part <= row.parts; ++part) {
            std::string number = std::to_string(part);
            number.insert(0, width - number.size(), '0');
            const std::string name = "photo" + number + ".yenc";
            EXPECT_EQ("Created file : " + name, got.log[part - 1]);
            const Text text = ReadYenc(ReadFile(dir / name));
            const std::string size = std::to_string(row.size);
            // A set of one part is written as a single text, so only that form is checked and the
            // loop ends.
            if (row.parts == 1) {
                // A set of one part is a single text.
                EXPECT_EQ("=ybegin line=128 size=" + size + " name=photo.jpg", text.begin);
                EXPECT_EQ("=yend size=" + size + " crc32=" + Hex(Crc32(data.data(), data.size())),
                          text.end);
                joined = text.body;
                break;
            }
            // Each range follows from the bytes of the parts before it, so a gap or an overlap
            // between parts shows up as a wrong =ypart line.
            const std::size_t begin = joined.size();
            const std::size_t end = begin + text.body.size();
            EXPECT_EQ("=ybegin part=" + std::to_string(part) + " total=" +
                          std::to_string(row.parts) + " line=128 size=" + size + " name=photo.jpg",
                      text.begin);
            // The range is 1-based and inclusive: the first 896-byte part is begin=1 end=896.
            EXPECT_EQ("=ypart begin=" + std::to_string(begin + 1) + " end=" + std::to_string(end),
                      text.part);
            std::string end_line = "=yend size=" + std::to_string(text.body.size()) +
                                   " part=" + std::to_string(part) +
                                   " pcrc32=" + Hex(Crc32(text.body.data(), text.body.size()));
            if (part == row.parts) end_line += " crc32=" + Hex(Crc32(data.data(), data.size()));
            EXPECT_EQ(end_line, text.end);
            if (part < row.parts) {
                // Every part but the last is full: at 1 KB, 1024 / 130 = 7 lines, and 7 * 128 =
                // 896 bytes.
                EXPECT_EQ(row.kb * 1024u / 130 * 128, text.body.size());
            }
            EXPECT_LE(text.longest_line, kYencLineChars + 1);
            joined += text.body;
        }
        EXPECT_TRUE(joined == data) << row.size;
        // Numbering starts at 01 (or 001); no part zero is written.
        EXPECT_FALSE(Exists(dir / (width == 2 ? "photo00.yenc" : "photo000.yenc")));
    }
}

TEST(YencEncode, PartPlans) {
    struct Row {
        std::uint64_t size;
        int kb;
        std::uint64_t part_bytes;
        std::int64_t count;
    };
    // kb 0 plans the whole size as one piece with a count of 0; an empty file still counts one
    // part; 2^40 bytes at 1000 KB take 1024000 / 130 = 7876 lines, 1008128 bytes a part, and
    // 1090647 parts, the last one short; at 2097151 KB, kb * 1024 is 2147482624, which gives
    // 16519097 lines a part, and 1000 bytes fit in one.
    for (const Row& row :
         {Row{5, 0, 5, 0}, Row{0, 1, 896, 1}, Row{896, 1, 896, 1}, Row{897, 1, 896, 2},
          Row{std::uint64_t{1} << 40, 1000, 7876 * 128, 1090647},
          Row{1000, 2097151, 16519097ull * 128, 1}}) {
        const YencParts plan = PlanYencParts(row.size, row.kb);
        EXPECT_EQ(row.part_bytes, plan.part_bytes) << row.size << " " << row.kb;
        EXPECT_EQ(row.count, plan.count) << row.size << " " << row.kb;
    }
}

// Hands out bytes from memory, telling a reader that it is a regular file of `stated` bytes.
class StatedSource final : public platform::ByteSource {
  public:
    StatedSource(std::string data, std::optional<std::uint64_t> stated)
        : m_data(std::move(data)), m_stated(stated) {}
    // Hands out at most what is left, and 0 at the end, whatever size is stated.
    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override {
        const std::size_t take = std::min(size, m_data.size() - m_pos);
        std::memcpy(buffer, m_data.data() + m_pos, take);
        m_pos += take;
        return take;
    }
    // Reports no extent when nothing is stated, as for an input that is not a regular file;
    // otherwise it reports the stated size less what was read, held at zero, so stated 3000 after
    // 3500 bytes read gives 0.
    std::optional<Extent> RegularExtent() const override {
        if (!m_stated) return std::nullopt;
        return Extent{"photo.jpg", *m_stated - std::min<std::uint64_t>(*m_stated, m_pos)};
    }

  private:
    std::string m_data;
    std::optional<std::uint64_t> m_stated;
    // Counts the bytes handed out; RegularExtent measures from it.
    std::size_t m_pos = 0;
};

// The first line states the size: an input whose size is not known before it is read is
// refused, and one whose size changes while it is read never gets its end line.
TEST(YencEncode, AnInputOfUnknownOrChangingSize) {
    struct Row {
        std::optional<std::uint64_t> stated;
        const char* error;
        const char* warning;
    };
    for (const Row& row :
         {Row{std::nullopt,
              "yEnc states the size in its first line, and this input's size is not known before "
              "it is read (it is not a regular file)",
              nullptr},
          Row{3000, "the file became longer while it was read",
              "Warning : the file became longer while it was read; photo.yenc holds only part of "
              "photo.jpg."},
          Row{5000, "the file became shorter while it was read",
              "Warning : the file became shorter while it was read; photo.yenc holds only part of "
              "photo.jpg."}}) {
        TempDir dir;
        // The data is 4000 bytes in every row, so a stated 3000 runs out before the data does, and
        // a stated 5000 is never reached.
        StatedSource input(RandomBytes(4000, 1), row.stated);
        // With nothing stated, the run is told a size of 0.
        const Encoded got = EncodeYenc(input, row.stated.value_or(0), dir, "photo.jpg", 0);
        EXPECT_EQ("File could not be read " + (dir / "photo.jpg") + ": " + row.error, got.error);
        if (!row.warning) {
            EXPECT_TRUE(got.log.empty());
            EXPECT_FALSE(Exists(dir / "photo.yenc"));
            continue;
        }
        // The output is still created and logged before the warning.
        ASSERT_EQ(2u, got.log.size());
        EXPECT_EQ(row.warning, got.log[1]);
        // When the size changed, the text stops without a =yend line.
        EXPECT_EQ("", ReadYenc(ReadFile(dir / "photo.yenc")).end);
    }
}

TEST(YencEncode, ACancelledSetStopsWithoutItsEndLine) {
    TempDir dir;
    WriteFile(dir / "photo.jpg", RandomBytes(3000, 4));
    // Pieces of one line (128 bytes); part 01 holds seven, cancel at the tenth piece.
    const Encoded got = EncodeYencFile(dir, "photo.jpg", 1, {10}, 1);
    ASSERT_EQ(3u, got.log.size());
    EXPECT_EQ("Created file : photo01.yenc", got.log[0]);
    EXPECT_EQ("Created file : photo02.yenc", got.log[1]);
    EXPECT_EQ("Warning : encoding was cancelled; photo02.yenc holds only part of photo.jpg.",
              got.log[2]);
    EXPECT_NE("", ReadYenc(ReadFile(dir / "photo01.yenc")).end);
    const Text second = ReadYenc(ReadFile(dir / "photo02.yenc"));
    EXPECT_EQ("", second.end);
    // Pieces eight and nine went into part 02 before the cancel at the tenth, so it holds two
    // lines, 256 bytes.
    EXPECT_EQ(2u * 128, second.body.size());
    // The third part is never begun.
    EXPECT_FALSE(Exists(dir / "photo03.yenc"));
}

}  // namespace
}  // namespace tavrel
