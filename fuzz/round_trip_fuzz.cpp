// Encode then decode, single or in parts of random sizes: the text must be exactly the one
// the format's line functions give, cut into parts of the promised number of lines under the
// promised names, and joining the parts and decoding them must give the bytes back, with no
// warning from the join's checks.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "codec/uu_format.h"
#include "fuzz_support.h"
#include "fuzz_target.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/join_checks.h"
#include "runs/log_sink.h"
#include "runs/part_join.h"

namespace {

using namespace tavrel;
using namespace tavrel::fuzz;

struct SourceName {
    const char* name;  // the source's file name, carried by the begin line
    const char* stem;  // what its outputs are named after
};

constexpr SourceName kNames[] = {
    {"photo.jpg", "photo"},
    {"README", "README"},
    {"my file.txt", "my file"},
    {".hidden", ".hidden"},
    {"a.b.c", "a.b"},
    {"archive.tar.gz", "archive.tar"},
    {"x", "x"},
    {"..dots.", "..dots"},
};

class LinesLog final : public LogSink {
  public:
    void AddLogLine(std::string line) override { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

// Part `number` of a set of `count`: the number padded with zeros to the width of the count,
// at least two digits.
std::string PartName(const std::string& stem, std::size_t number, std::size_t count) {
    std::string digits = std::to_string(number);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    digits.insert(0, width - std::min(width, digits.size()), '0');
    return stem + digits + ".uue";
}

// The whole text, as lines that each end in a line feed; the end lines are one entry.
std::vector<std::string> ReferenceLines(const std::string& name, std::string_view data) {
    std::vector<std::string> lines{"begin 644 " + name + "\n"};
    for (std::size_t at = 0; at < data.size(); at += kBlockBytes) {
        const std::size_t n = std::min(kBlockBytes, data.size() - at);
        char line[kBodyLineBytes];
        const std::size_t len =
            EncodeBodyLine(reinterpret_cast<const unsigned char*>(data.data() + at), n, line);
        lines.emplace_back(line, len);
    }
    return lines;
}

// The parts as the encode run must cut them: a switch only before a body line, the begin
// line counted in the first part, the end lines in the part of the last body line.
std::vector<std::string> ReferenceParts(const std::vector<std::string>& lines, int lines_per_part) {
    std::vector<std::string> parts{lines.front()};
    int in_part = 1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines_per_part > 0 && in_part == lines_per_part) {
            parts.emplace_back();
            in_part = 0;
        }
        parts.back() += lines[i];
        ++in_part;
    }
    parts.back() += kEndLines;
    return parts;
}

}  // namespace

TAVREL_FUZZ_TARGET(round_trip)(const std::uint8_t* data, std::size_t size) {
    Rng rng(HashBytes(data, size));
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (std::uint64_t copies = rng.Below(4) == 0 ? rng.Below(8) : 0; copies > 0; --copies) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    }
    constexpr int kPartSizes[] = {0, 0, 1, 1, 2, 3, 5};
    const int part_kb = kPartSizes[rng.Below(std::size(kPartSizes))];
    const SourceName& source = kNames[rng.Below(std::size(kNames))];
    RunOptions options;
    options.chunk_lines = 1 + rng.Below(rng.Below(2) ? 8 : 2000);
    options.block_bytes = 1 + rng.Below(rng.Below(2) ? 200 : 8192);

    ScratchFolder& scratch = ScratchFolder::Get();
    scratch.Clear();
    const std::string enc = scratch.Sub("enc");
    const std::string dec = scratch.Sub("dec");

    // Encode.
    PieceSource input(bytes, rng, 1 + rng.Below(100000));
    LinesLog log;
    NoProgress progress;
    EncodeRun encode(input, bytes.size(), part_kb, std::string("/elsewhere/") + source.name, log,
                     progress, enc, {}, options);
    encode.RunEncode();
    FUZZ_CHECK(encode.Result().Complete());

    const int lines_per_part = part_kb * 1024 / 62;
    const std::vector<std::string> parts =
        ReferenceParts(ReferenceLines(source.name, bytes), lines_per_part);
    std::map<std::string, std::string> expected;
    std::vector<std::string> part_paths;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = part_kb == 0 ? std::string(source.stem) + ".uue"
                                              : PartName(source.stem, i + 1, parts.size());
        expected[name] = parts[i];
        part_paths.push_back(enc + "/" + name);
        FUZZ_CHECK(i < log.lines.size() && log.lines[i] == texts::kEncodeCreated + name);
        if (part_kb > 0 && i > 0 && i + 1 < parts.size()) {
            FUZZ_CHECK(parts[i].size() <= static_cast<std::size_t>(part_kb) * 1024);
        }
    }
    FUZZ_CHECK(log.lines.size() == parts.size());
    FUZZ_CHECK(encode.Result().created == part_paths);
    FUZZ_CHECK(ListFolder(enc) == expected);

    // Decode: a single text directly, parts read as one text.
    PartsSource joined;
    platform::File single;
    platform::ByteSource* text = nullptr;
    std::uint64_t text_size = 0;
    std::vector<platform::FileIdentity> protect;
    if (parts.size() == 1) {
        auto opened = platform::File::OpenRead(part_paths.front());
        FUZZ_CHECK(opened);
        single = std::move(*opened);
        text = &single;
        text_size = single.Size();
        protect.push_back(*single.Identity());
    } else {
        for (const std::string& path : part_paths) FUZZ_CHECK(!joined.Add(path));
        text = &joined;
        text_size = joined.Size();
        protect = joined.Identities();
    }
    LinesLog decode_log;
    DecodeRun decode(*text, text_size, dec, decode_log, progress, protect, options);
    // The join's checks watch the parts go by; a set joined in its order gives them nothing.
    JoinChecks checks(joined);
    if (text == &joined) decode.SetLineObserver(&checks);
    decode.RunDecode();
    FUZZ_CHECK(decode.m_status == 2);
    FUZZ_CHECK(decode.Result().Complete());
    FUZZ_CHECK(checks.Warnings(decode.Result()).empty());
    FUZZ_CHECK(decode_log.lines ==
               std::vector<std::string>{texts::kDecodeCreated + std::string(source.name)});
    FUZZ_CHECK(decode.m_message == texts::kDecodeCreated + std::string(source.name));
    const std::map<std::string, std::string> decoded{{source.name, bytes}};
    FUZZ_CHECK(ListFolder(dec) == decoded);
    FUZZ_CHECK(ListFolder(enc) == expected);
    return 0;
}
