// Encode then decode, single or in parts of random sizes: the text must be exactly the one
// the format's line functions give, cut into parts of the promised number of lines under the
// promised names, and joining the parts and decoding them must give the bytes back, with no
// warning from the join's checks. A third of the inputs go the yEnc way: the text must be the
// keyword lines written out here around the reference codec's body of each part, and the
// parts, given in a random order, must be placed by their ranges and decode to the bytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "codec/crc32.h"
#include "codec/uu_format.h"
#include "codec/yenc_codec.h"
#include "fuzz_support.h"
#include "fuzz_target.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/join_checks.h"
#include "runs/log_sink.h"
#include "runs/part_join.h"
#include "runs/yenc_join.h"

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
std::string PartName(const std::string& stem, std::size_t number, std::size_t count,
                     const char* extension = ".uue") {
    std::string digits = std::to_string(number);
    const std::size_t width = std::max<std::size_t>(2, std::to_string(count).size());
    digits.insert(0, width - std::min(width, digits.size()), '0');
    return stem + digits + extension;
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

// Pieces of random sizes from a source that says its size beforehand, as a regular file does
// (a yEnc text states the size in its first line).
class StatedPieces final : public platform::ByteSource {
  public:
    StatedPieces(std::string_view text, Rng& rng)
        : m_size(text.size()), m_pieces(text, rng, 1 + rng.Below(100000)) {}
    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override {
        return m_pieces.Read(buffer, size);
    }
    std::optional<Extent> RegularExtent() const override {
        return Extent{"/elsewhere/stated", m_size - m_pieces.Delivered()};
    }

  private:
    std::size_t m_size;
    PieceSource m_pieces;
};

// The yEnc texts of `data` as the encode must write them: each part's bytes (whole lines of 128
// characters that `part_kb` kilobytes hold, counted with their CR LF) encoded by the reference
// codec between its keyword lines; one text when part_kb is 0 or one part holds all.
std::vector<std::string> ReferenceYencParts(const std::string& name, std::string_view data,
                                            int part_kb) {
    const std::size_t per_part =
        part_kb == 0 ? data.size() : static_cast<std::size_t>(part_kb) * 1024 / 130 * 128;
    const std::size_t count =
        data.empty() || per_part == 0 ? 1 : (data.size() + per_part - 1) / per_part;
    const std::string size = std::to_string(data.size());
    const std::uint32_t file_crc = Crc32(data.data(), data.size());
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view bytes = data.substr(i * per_part, per_part);
        std::string body(YencEncodeBound(bytes.size()), '\0');
        YencEncodeState state;
        body.resize(ScalarYencCodec().encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size(), body.data(), state, true));
        const std::string number = std::to_string(i + 1);
        if (count == 1) {
            parts.push_back("=ybegin line=128 size=" + size + " name=" + name + "\r\n" + body +
                            "=yend size=" + size + " crc32=" + Hex8(file_crc) + "\r\n");
            break;
        }
        const std::size_t first = i * per_part + 1;
        std::string text = "=ybegin part=" + number + " total=" + std::to_string(count) +
                           " line=128 size=" + size + " name=" + name + "\r\n" +
                           "=ypart begin=" + std::to_string(first) +
                           " end=" + std::to_string(first + bytes.size() - 1) + "\r\n" + body +
                           "=yend size=" + std::to_string(bytes.size()) + " part=" + number +
                           " pcrc32=" + Hex8(Crc32(bytes.data(), bytes.size()));
        if (i + 1 == count) text += " crc32=" + Hex8(file_crc);
        parts.push_back(text + "\r\n");
    }
    return parts;
}

// The yEnc round trip of `bytes`: the texts as ReferenceYencParts gives them under the
// promised names, then the single text decoded, or the parts placed by their heads from a
// random order and decoded as one join.
void YencRoundTrip(const std::string& bytes, Rng& rng, int part_kb, const SourceName& source,
                   const RunOptions& options) {
    ScratchFolder& scratch = ScratchFolder::Get();
    const std::string enc = scratch.Sub("enc");
    const std::string dec = scratch.Sub("dec");
    StatedPieces input(bytes, rng);
    LinesLog log;
    NoProgress progress;
    EncodeRun encode(input, bytes.size(), part_kb, std::string("/elsewhere/") + source.name, log,
                     progress, enc, {}, options);
    encode.SetForm(EncodeForm::kYenc);
    encode.RunEncode();
    FUZZ_CHECK(encode.Result().Complete());

    const std::vector<std::string> parts = ReferenceYencParts(source.name, bytes, part_kb);
    std::map<std::string, std::string> expected;
    std::vector<std::string> part_paths;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = part_kb == 0 ? std::string(source.stem) + ".yenc"
                                              : PartName(source.stem, i + 1, parts.size(), ".yenc");
        expected[name] = parts[i];
        part_paths.push_back(enc + "/" + name);
        FUZZ_CHECK(i < log.lines.size() && log.lines[i] == texts::kEncodeCreated + name);
    }
    FUZZ_CHECK(log.lines.size() == parts.size());
    FUZZ_CHECK(encode.Result().created == part_paths);
    FUZZ_CHECK(ListFolder(enc) == expected);

    // Decode: a single text directly; parts in a random order, placed by their heads.
    RunOptions decode_options = options;
    for (std::size_t i = part_paths.size(); i > 1; --i)
        std::swap(part_paths[i - 1], part_paths[rng.Below(i)]);
    std::vector<YencPartHead> heads;
    for (const std::string& path : part_paths) heads.push_back(ReadYencPartHead(path));
    const YencJoinPlan plan = PlanYencJoin(heads, part_paths);
    FUZZ_CHECK(plan.findings.empty());
    FUZZ_CHECK(plan.order.size() == part_paths.size());
    PartsSource joined;
    for (const std::size_t index : plan.order) FUZZ_CHECK(!joined.Add(part_paths[index]));
    decode_options.join_yenc_parts = parts.size() > 1;
    LinesLog decode_log;
    DecodeRun decode(joined, joined.Size(), dec, decode_log, progress, joined.Identities(),
                     decode_options);
    decode.RunDecode();
    FUZZ_CHECK(decode.m_status == 2);
    FUZZ_CHECK(decode.Result().Complete());
    FUZZ_CHECK(decode_log.lines ==
               std::vector<std::string>{texts::kDecodeCreated + std::string(source.name)});
    const std::map<std::string, std::string> decoded{{source.name, bytes}};
    FUZZ_CHECK(ListFolder(dec) == decoded);
    FUZZ_CHECK(ListFolder(enc) == expected);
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
    if (rng.Below(3) == 0) {
        YencRoundTrip(bytes, rng, part_kb, source, options);
        return 0;
    }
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
