#include "runs/decode_run.h"

#include <algorithm>

#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "platform/line_reader.h"

namespace tavrel {

namespace {
// A begin line is taken whole up to this length; a longer one is not a begin line.
constexpr std::size_t kMaxBeginLine = 64 * 1024;
// Room in the output buffer for one line decoded the slow way.
constexpr std::size_t kLineOutput = 64;
// The bulk path looks at this much text at a time.
constexpr std::size_t kBulkPeek = 4096;
}  // namespace

void DecodeRun::LongBeginLine::Start(std::string_view piece) {
    text.assign(piece);
    active = true;
    too_long = false;
}

void DecodeRun::LongBeginLine::Add(std::string_view piece) {
    if (text.size() + piece.size() > kMaxBeginLine) {
        too_long = true;
    } else if (!too_long) {
        text.append(piece);
    }
}

std::optional<std::string> DecodeRun::LongBeginLine::Finish() {
    active = false;
    if (too_long) return std::nullopt;
    return BeginLineName(LineText(text));
}

DecodeRun::DecodeRun(platform::ByteSource& input, std::uint64_t input_size,
                     std::string output_folder, LogSink& log, Progress& progress,
                     std::vector<platform::FileIdentity> protect, RunOptions options)
    : m_input(input),
      m_inputSize(input_size),
      m_log(log),
      m_progress(progress),
      m_options(options),
      m_output(std::move(output_folder), std::move(protect), m_result) {
    m_options.chunk_lines = std::max<std::size_t>(m_options.chunk_lines, 1);
}

void DecodeRun::Log(std::string line) {
    m_message = line;
    m_log.AddLogLine(std::move(line));
}

bool DecodeRun::FinishSection() {
    if (!m_output.Finish()) return false;
    Log(texts::kDecodeCreated + m_output.Name());
    return true;
}

// A begin line's name opens its section; a line without a name is skipped. False when the
// output can't be opened.
bool DecodeRun::StartSection(const std::optional<std::string>& name) {
    if (!name) return true;
    if (!m_output.Open(*name)) return false;
    m_status = 1;
    m_inside = true;
    return true;
}

// A line inside a section: the end marker, a body line, or one to skip.
bool DecodeRun::ProcessLine(std::string_view piece) {
    const std::string_view line = LineText(piece);
    if (IsEndMarker(line)) {
        m_inside = false;
        m_status = 2;
        return FinishSection();
    }
    if (m_output.Room() < kLineOutput && !m_output.Flush()) return false;
    const int n = DecodeBodyLine(line, reinterpret_cast<unsigned char*>(m_output.Tail()));
    if (n > 0) m_output.Advance(static_cast<std::size_t>(n));
    return true;
}

bool DecodeRun::TakeLine(const platform::LineReader& reader, std::string_view piece) {
    if (m_beginLine.active) {
        // The rest of a long begin line comes piece by piece, each counted as a line, so that
        // Cancel is asked for however long the line is.
        m_beginLine.Add(piece);
        if (reader.LastLineWasCut()) return true;
        return StartSection(m_beginLine.Finish());
    }
    if (!m_inside) {
        const std::string_view line = LineText(piece);
        if (!IsBeginLine(line)) return true;
        if (reader.LastLineWasCut()) {
            // A begin line is read whole, however long its name.
            m_beginLine.Start(piece);
            return true;
        }
        return StartSection(BeginLineName(line));
    }
    return ProcessLine(piece);
}

std::int64_t DecodeRun::DecodeBulk(platform::LineReader& reader, const LineCodec& codec,
                                   std::size_t most) {
    // A full buffer is written out first; afterwards it has room for many lines.
    if (m_output.Room() < kBlockBytes && !m_output.Flush()) return -1;
    most = std::min(most, m_output.Room() / kBlockBytes);
    const std::string_view text = reader.Peek(kBulkPeek);
    if (text.size() < kBodyLineBytes) return 0;
    std::size_t consumed = 0;
    const std::size_t done =
        codec.decode_lines(text.data(), text.size(), most,
                           reinterpret_cast<unsigned char*>(m_output.Tail()), &consumed);
    m_output.Advance(done * kBlockBytes);
    if (m_observer && done > 0)
        m_observer->OnFullBodyLines(reader.Offset(), text.substr(0, consumed));
    reader.Advance(consumed);
    return static_cast<std::int64_t>(done);
}

int DecodeRun::RunDecode() {
    m_status = 0;
    m_inside = false;
    const std::size_t block = IoBlockBytes(m_options, m_inputSize);
    platform::LineReader reader(m_input, block);
    const LineCodec& codec = m_options.line_codec ? *m_options.line_codec : ActiveLineCodec();
    // Big enough for a chunk of bulk-decoded lines between flushes, bounded for huge chunks.
    m_output.Reserve(std::clamp<std::size_t>(block, 4096, std::size_t{1} << 20));
    const auto total = static_cast<std::int64_t>(m_inputSize / kDecodeBytesPerStep);
    m_progress.SetRange(1, total);

    bool stopped = false;  // a file error ended the run
    while (!stopped && !reader.AtEnd()) {
        if (m_progress.IsCancelRequested()) {
            m_result.cancelled = true;
            break;
        }
        std::size_t lines = 0;
        while (lines < m_options.chunk_lines) {
            if (m_inside) {
                // Runs of standard body lines go through the bulk path.
                const std::int64_t done = DecodeBulk(reader, codec, m_options.chunk_lines - lines);
                if (done < 0) {
                    stopped = true;
                    break;
                }
                if (done > 0) {
                    lines += static_cast<std::size_t>(done);
                    continue;
                }
            }
            std::string_view piece;
            const std::uint64_t line_start = reader.Offset();
            if (!reader.ReadLine(piece)) break;
            ++lines;
            if (m_observer && !m_beginLine.active) {
                m_observer->OnLine(line_start, LineText(piece), m_inside);
            }
            if (!TakeLine(reader, piece)) {
                stopped = true;
                break;
            }
        }
        m_progress.StepIt(static_cast<std::int64_t>(lines));
    }

    if (m_beginLine.active && !stopped && !m_result.cancelled) {
        // The text ended inside a long begin line, which is then its last line.
        stopped = !StartSection(m_beginLine.Finish());
    }
    if (!stopped && reader.Error()) {
        m_result.error = RunError{FileAction::kRead, *reader.Error()};
    }
    if (reader.Error() && !m_options.keep_section_on_read_error) stopped = true;
    if (m_inside && !stopped) {
        // The text ended, or the user cancelled, inside a section: keep what was decoded and
        // say that it is incomplete.
        if (FinishSection()) {
            const char* why = m_result.cancelled ? "decoding was cancelled"
                              : reader.Error()   ? "the text could not be read to its end"
                                                 : "the text ended before its end line";
            m_log.AddLogLine(IncompleteDecodeWarning(why, m_output.Name()));
            m_result.incomplete = true;
        }
    }
    m_output.Release();
    if (m_status == 0 && !m_result.error) {
        m_result.not_uuencoded = true;
        Log(texts::kNotUuencoded);
    }
    if (!stopped && !m_result.cancelled && !reader.Error()) m_progress.SetPos(total);
    return m_status;
}

}  // namespace tavrel
