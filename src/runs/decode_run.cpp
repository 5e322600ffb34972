#include "runs/decode_run.h"

#include <algorithm>
#include <cstring>

#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "platform/line_reader.h"

namespace tavrel {

namespace {
// A begin line is taken whole up to this length; a longer one is not a begin line.
constexpr std::size_t kMaxBeginLine = 64 * 1024;
// Room in the output buffer for one line decoded the slow way.
constexpr std::size_t kLineOutput = 64;
}  // namespace

DecodeRun::DecodeRun(platform::ByteSource& input, std::uint64_t input_size,
                     std::string output_folder, Progress& progress,
                     std::vector<platform::FileIdentity> protect, RunOptions options)
    : m_input(input),
      m_inputSize(input_size),
      m_outputFolder(std::move(output_folder)),
      m_progress(progress),
      m_protect(std::move(protect)),
      m_options(options) {
    m_options.chunk_lines = std::max<std::size_t>(m_options.chunk_lines, 1);
}

void DecodeRun::Fail(const char* what, platform::FileError error) {
    m_errorText = std::string(what) + error.Describe();
    m_error = std::move(error);
}

bool DecodeRun::OpenOutput(const std::string& name) {
    if (auto error = platform::OutputFile::Create(m_outputFolder, name, m_protect, m_output)) {
        Fail(texts::kCouldNotOpen, *error);
        return false;
    }
    m_outputName = name;
    m_outBuffer->Restart();
    return true;
}

bool DecodeRun::FlushOutput() {
    if (m_outBuffer->PendingSize() == 0) return true;
    auto error = m_output.Write(m_outBuffer->Pending(), m_outBuffer->PendingSize());
    m_outBuffer->Drained();
    if (error) {
        m_output.Discard();
        Fail(texts::kCouldNotWrite, *error);
        return false;
    }
    return true;
}

bool DecodeRun::FinishOutput() {
    if (!FlushOutput()) return false;
    const std::string path = m_output.Path();
    if (auto error = m_output.Commit()) {
        Fail(texts::kCouldNotWrite, *error);
        return false;
    }
    m_created.push_back(path);
    m_message = std::string(texts::kDecodeCreated) + m_outputName;
    return true;
}

// A begin line's name opens its section; a line without a name is skipped. False when the
// output can't be opened.
bool DecodeRun::StartSection(const std::optional<std::string>& name) {
    if (!name) return true;
    if (!OpenOutput(*name)) return false;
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
        return FinishOutput();
    }
    if (m_outBuffer->Room() < kLineOutput && !FlushOutput()) return false;
    const int n = DecodeBodyLine(line, reinterpret_cast<unsigned char*>(m_outBuffer->Tail()));
    if (n > 0) m_outBuffer->Advance(static_cast<std::size_t>(n));
    return true;
}

int DecodeRun::RunDecode() {
    m_status = 0;
    m_inside = false;
    const std::size_t block = IoBlockBytes(m_options, m_inputSize);
    platform::LineReader reader(m_input, block);
    const LineCodec& codec = m_options.line_codec ? *m_options.line_codec : ActiveLineCodec();
    // Big enough for a chunk of bulk-decoded lines between flushes, bounded for huge chunks.
    m_outBuffer = std::make_unique<platform::WriteBuffer>(
        std::clamp<std::size_t>(block, 4096, std::size_t{1} << 20));
    const std::int64_t total = static_cast<std::int64_t>(m_inputSize / 60);
    m_progress.SetRange(1, total);

    bool stopped = false;    // a file error ended the run
    std::string begin_line;  // a begin line longer than one piece, gathered piece by piece
    bool gathering = false;  // the next piece continues begin_line
    bool too_long = false;   // begin_line passed kMaxBeginLine, so it is not a begin line
    while (!stopped) {
        if (reader.AtEnd()) break;
        if (m_progress.IsCancelRequested()) {
            m_cancelled = true;
            break;
        }
        std::size_t lines = 0;
        while (lines < m_options.chunk_lines) {
            if (m_inside) {
                // Runs of standard body lines go through the bulk path.
                const std::string_view text = reader.Peek(4096);
                const std::size_t room = m_outBuffer->Room() / kBlockBytes;
                const std::size_t most = std::min(m_options.chunk_lines - lines, room);
                if (most > 0 && text.size() >= kBodyLineBytes) {
                    std::size_t consumed = 0;
                    const std::size_t done = codec.decode_lines(
                        text.data(), text.size(), most,
                        reinterpret_cast<unsigned char*>(m_outBuffer->Tail()), &consumed);
                    if (done > 0) {
                        m_outBuffer->Advance(done * kBlockBytes);
                        reader.Advance(consumed);
                        lines += done;
                        continue;
                    }
                } else if (most == 0) {
                    if (!FlushOutput()) {
                        stopped = true;
                        break;
                    }
                    continue;
                }
            }
            std::string_view piece;
            if (!reader.ReadLine(piece)) break;
            ++lines;
            if (gathering) {
                // The rest of a long begin line comes piece by piece, each counted as a line,
                // so that Cancel is asked for however long the line is.
                if (begin_line.size() + piece.size() > kMaxBeginLine) {
                    too_long = true;
                } else if (!too_long) {
                    begin_line.append(piece);
                }
                if (reader.LastLineWasCut()) continue;
                gathering = false;
                if (!StartSection(too_long ? std::nullopt : BeginLineName(LineText(begin_line)))) {
                    stopped = true;
                    break;
                }
                continue;
            }
            if (!m_inside) {
                const std::string_view line = LineText(piece);
                if (!IsBeginLine(line)) continue;
                if (reader.LastLineWasCut()) {
                    // A begin line is read whole, however long its name.
                    begin_line.assign(piece);
                    gathering = true;
                    too_long = false;
                    continue;
                }
                if (!StartSection(BeginLineName(line))) {
                    stopped = true;
                    break;
                }
                continue;
            }
            if (!ProcessLine(piece)) {
                stopped = true;
                break;
            }
        }
        m_progress.StepIt(static_cast<std::int64_t>(lines));
    }

    if (gathering && !stopped && !m_cancelled) {
        // The text ended inside a long begin line, which is then its last line.
        stopped = !StartSection(too_long ? std::nullopt : BeginLineName(LineText(begin_line)));
    }
    if (!stopped && reader.Error()) Fail(texts::kCouldNotRead, *reader.Error());

    if (m_inside && !stopped) {
        // The text ended, or the user cancelled, inside a section: keep what was decoded and
        // say that it is incomplete.
        if (FinishOutput()) {
            const char* why = m_cancelled      ? "decoding was cancelled"
                              : reader.Error() ? "the text could not be read to its end"
                                               : "the text ended before its end line";
            m_warning =
                std::string(texts::kWarning) + why + "; " + m_outputName + " is incomplete.";
        }
    }
    m_output.Discard();
    if (m_status == 0 && m_errorText.empty()) m_message = texts::kNotUuencoded;
    if (!stopped && !m_cancelled && !reader.Error()) m_progress.SetPos(total);
    m_outBuffer.reset();
    return m_status;
}

}  // namespace tavrel
