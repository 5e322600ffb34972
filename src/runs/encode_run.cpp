#include "runs/encode_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "codec/base64_codec.h"
#include "codec/line_codec.h"
#include "codec/uu_format.h"
#include "runs/texts.h"

namespace tavrel {

std::string EncodeOutputName(const std::string& source_path, int part_number,
                             std::int64_t last_part, EncodeForm form) {
    std::string stem = platform::FileNameOf(source_path);
    const std::size_t leading = stem.find_first_not_of('.');
    const std::size_t dot = stem.find_last_of('.');
    if (leading != std::string::npos && dot != std::string::npos && dot > leading) stem.resize(dot);
    if (part_number > 0) {
        const std::string number = std::to_string(part_number);
        const std::size_t width = std::max<std::size_t>(2, std::to_string(last_part).size());
        if (number.size() < width) stem.append(width - number.size(), '0');
        stem += number;
    }
    return stem + EncodeExtension(form);
}

std::int64_t EncodePartCount(std::uint64_t input_size, int part_size_kb, std::size_t line_bytes) {
    if (part_size_kb <= 0) return 0;
    const std::uint64_t per_part = static_cast<std::uint64_t>(part_size_kb) * 1024 / line_bytes;
    // Each part holds per_part lines, the begin line counted in the first; the end lines are
    // not counted (they follow the last body line in its part).
    const std::uint64_t lines = 1 + (input_size + kBlockBytes - 1) / kBlockBytes;
    return static_cast<std::int64_t>((lines + per_part - 1) / per_part);
}

EncodeRun::EncodeRun(platform::ByteSource& input, std::uint64_t input_size, int part_size_kb,
                     std::string source_path, LogSink& log, Progress& progress,
                     std::string output_folder, std::vector<platform::FileIdentity> protect,
                     RunOptions options)
    : RunBase(input, input_size, std::move(output_folder), log, progress, std::move(protect),
              options),
      m_sourcePath(std::move(source_path)),
      m_partSizeKB(part_size_kb) {
    m_beginName = platform::FileNameOf(m_sourcePath);
}

bool EncodeRun::OpenOutput(const std::string& name) {
    const bool opened = m_output.Open(name);
    m_outputName = m_output.Name();
    return opened;
}

// The two forms of text: the keyword of the begin line, the full line (45 bytes, with its
// line feed), the bulk and the last-line encoders, and what ends the text.
struct EncodeRun::TextForm {
    const char* keyword;
    std::size_t line_bytes;
    void (*encode_blocks)(const unsigned char* src, std::size_t blocks, char* dst);
    std::size_t (*encode_last)(const unsigned char* block, std::size_t n, char* out);
    std::string_view end_lines;
};

bool EncodeRun::EncodePiece(const TextForm& form, const unsigned char* data, std::size_t have,
                            std::int64_t& lines_in_part) {
    const std::size_t blocks = (have + kBlockBytes - 1) / kBlockBytes;
    std::size_t done = 0;
    while (done < blocks) {
        if (m_linesPerPart > 0 && lines_in_part == m_linesPerPart) {
            lines_in_part = 0;
            if (!OpenNextPart()) return false;
        }
        std::size_t take = blocks - done;
        if (m_linesPerPart > 0) {
            take = std::min<std::size_t>(take,
                                         static_cast<std::size_t>(m_linesPerPart - lines_in_part));
        }
        if (m_output.Room() < take * form.line_bytes && !m_output.Flush()) return false;
        // Whole blocks in bulk; a short last block the reference way.
        const std::size_t end_bytes = std::min(have, (done + take) * kBlockBytes);
        const std::size_t full = (end_bytes - done * kBlockBytes) / kBlockBytes;
        char* out = m_output.Tail();
        form.encode_blocks(data + done * kBlockBytes, full, out);
        std::size_t size = full * form.line_bytes;
        if (full < take) {
            const std::size_t start = (done + full) * kBlockBytes;
            size += form.encode_last(data + start, end_bytes - start, out + size);
        }
        m_output.Advance(size);
        done += take;
        lines_in_part += static_cast<std::int64_t>(take);
    }
    return true;
}

bool EncodeRun::FinishOutput(bool incomplete) {
    if (!m_output.Finish(incomplete)) return false;
    m_outputName = m_output.Name();
    m_lastKeptBeside = m_output.KeptBeside();
    m_lastAsked = m_output.AskedName();
    if (m_output.LastHeld() || !m_waiting.empty()) {
        m_waiting.push_back(
            Waiting{m_outputName, m_output.LastHeld(), m_output.Outcome(), m_lastAsked});
    } else {
        LogCreated(m_outputName, m_output.Outcome(), m_lastAsked);
    }
    return true;
}

void EncodeRun::LogCreated(const std::string& name, NameOutcome outcome, const std::string& asked) {
    if (outcome != NameOutcome::kSkipped)
        m_log.AddLogLine(std::string(texts::kEncodeCreated) + name);
    if (outcome != NameOutcome::kFree) m_log.AddLogLine(NameOutcomeLine(outcome, name, asked));
}

void EncodeRun::SettleParts() {
    std::vector<RunOutput::Settled> settled;
    if (m_settle == Settle::kDrop) {
        m_output.DropHeld();
    } else {
        settled = m_output.SettleHeld(m_settle == Settle::kReplace);
    }
    std::size_t next = 0;
    for (const Waiting& waiting : m_waiting) {
        if (!waiting.held) {
            LogCreated(waiting.name, waiting.outcome, waiting.asked);
            continue;
        }
        if (next == settled.size()) continue;  // dropped
        const RunOutput::Settled& part = settled[next++];
        if (!part.created && part.outcome != NameOutcome::kSkipped) continue;
        LogCreated(part.name, part.outcome, part.asked);
        if (part.kept_beside) {
            m_log.AddLogLine(KeptBesideWarning(part.name, part.asked, texts::kSetNotWhole));
        }
    }
    m_waiting.clear();
    if (m_stoppedWhy && m_settle != Settle::kDrop) {
        std::string warning =
            IncompleteEncodeWarning(m_stoppedWhy, m_outputName, platform::FileNameOf(m_sourcePath));
        std::string reason =
            IncompleteEncodeReason(m_stoppedWhy, platform::FileNameOf(m_sourcePath));
        if (m_lastKeptBeside) {
            warning.pop_back();
            warning += LeftAsItIs(m_lastAsked) + ".";
            reason += LeftAsItIs(m_lastAsked);
        }
        m_log.AddLogLine(std::move(warning));
        m_result.shortfalls.push_back(
            {Shortfall::Kind::kIncomplete, m_output.Shown(m_outputName), std::move(reason)});
    }
}

bool EncodeRun::OpenNextPart() {
    if (m_partNumber > 0 && !FinishOutput()) return false;
    ++m_partNumber;
    // The set's size comes from the input's size. An input of unknown size (a pipe, whose
    // size reads as 0) counts as one part, so its numbers get the two digits of the minimum.
    const std::int64_t last =
        m_form == EncodeForm::kYenc
            ? m_yencParts
            : EncodePartCount(m_inputSize, m_partSizeKB,
                              m_form == EncodeForm::kBase64 ? kBase64LineBytes : kBodyLineBytes);
    return OpenOutput(EncodeOutputName(m_sourcePath, m_partNumber, last, m_form));
}

const RunResult& EncodeRun::RunEncode() {
    Encode();
    SettleParts();
    m_output.Release();
    return m_result;
}

void EncodeRun::Encode() {
    if (m_form == EncodeForm::kYenc) {
        EncodeYenc();
        return;
    }
    const LineCodec& codec = m_options.line_codec ? *m_options.line_codec : ActiveLineCodec();
    const Base64Codec& base64 =
        m_options.base64_codec ? *m_options.base64_codec : ActiveBase64Codec();
    const TextForm form =
        m_form == EncodeForm::kBase64
            ? TextForm{"begin-base64", kBase64LineBytes, base64.encode_blocks, EncodeBase64Line,
                       kBase64EndLineText}
            : TextForm{"begin", kBodyLineBytes, codec.encode_blocks, EncodeBodyLine, kEndLines};
    // Blocks encoded between two writes: about a read block of text, at most a chunk.
    const std::size_t piece = std::clamp<std::size_t>(
        IoBlockBytes(m_options, m_inputSize) / form.line_bytes, 1, m_options.chunk_lines);
    const std::int64_t total = ProgressSteps(RunKind::kEncode, m_inputSize);
    m_progress.SetRange(1, total);
    m_readOffset = 0;
    m_readFailed = false;
    std::int64_t lines_in_part = 1;  // the begin line counts
    if (!StartText(form, piece) || !EncodeInput(form, piece, lines_in_part)) return;
    EndText(form.end_lines, total);
}

bool EncodeRun::StartText(const TextForm& form, std::size_t piece) {
    // The begin line and the end lines fit beside a whole piece, so a piece is never split
    // between two writes.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", m_beginMode & 0777);
    const std::string begin = std::string(form.keyword) + " " + mode + " " + m_beginName + "\n";
    m_output.Reserve(piece * form.line_bytes + begin.size() + form.end_lines.size());

    bool opened = false;
    if (m_partSizeKB == 0) {
        opened = OpenOutput(EncodeOutputName(m_sourcePath, 0));
    } else {
        m_linesPerPart = static_cast<int>((static_cast<std::int64_t>(m_partSizeKB) * 1024) /
                                          static_cast<std::int64_t>(form.line_bytes));
        m_partNumber = 0;
        // A part whose name is taken waits until the whole set is written: a run that stops
        // early replaces none of an existing set.
        m_output.HoldReplacements();
        opened = OpenNextPart();
    }
    return opened && m_output.Append(begin.data(), begin.size());
}

EncodeRun::Piece EncodeRun::ReadPiece(unsigned char* data, std::size_t want) {
    Piece piece;
    while (piece.have < want) {
        const platform::Result<std::size_t> got =
            m_input.Read(data + piece.have, want - piece.have);
        if (!got) piece.error = got.Error();
        if (!got || *got == 0) break;
        piece.have += *got;
    }
    return piece;
}

bool EncodeRun::EncodeInput(const TextForm& form, std::size_t piece, std::int64_t& lines_in_part) {
    const std::size_t chunk = m_options.chunk_lines;
    // Bytes are read to the place that matches their offset within a page (see PageBuffer);
    // a piece never needs more than a page beyond its own size.
    const platform::PageBuffer in(piece * kBlockBytes + platform::kPage);
    bool more = true;
    while (more) {
        // One chunk: a Cancel query after its first piece is read, then its pieces.
        std::size_t chunk_blocks = 0;
        while (chunk_blocks < chunk) {
            // Fill the piece, so that blocks are whole 45-byte blocks wherever the reads stop.
            const std::size_t want = std::min(piece, chunk - chunk_blocks) * kBlockBytes;
            auto* data =
                reinterpret_cast<unsigned char*>(in.data()) + m_readOffset % platform::kPage;
            const Piece got = ReadPiece(data, want);
            m_readOffset += got.have;
            if (got.error && platform::StoppedWhileWaiting(*got.error)) {
                // The process's stop ended a wait for a silent writer: a Cancel.
                m_result.cancelled = true;
                more = false;
                break;
            }
            if (got.error) {
                m_result.error = RunError{FileAction::kRead, *got.error};
                m_readFailed = true;
            }
            more = got.have == want && !m_readFailed;  // a short piece is the end of the input
            if (got.have == 0) break;
            if (chunk_blocks == 0 && m_progress.IsCancelRequested()) {
                m_result.cancelled = true;
                more = false;
                break;
            }
            if (!EncodePiece(form, data, got.have, lines_in_part)) return false;
            chunk_blocks += (got.have + kBlockBytes - 1) / kBlockBytes;
            if (!more) break;
        }
        if (chunk_blocks > 0) m_progress.StepIt(static_cast<std::int64_t>(chunk_blocks));
    }
    return true;
}

void EncodeRun::EndText(std::string_view end_lines, std::int64_t total) {
    // A file that ends before the size it had at the start was cut short by another program
    // while it was read: the text holds only what was there to read.
    const bool shrank = !m_result.cancelled && !m_readFailed && m_readOffset < m_inputSize;
    if (shrank) {
        m_result.error =
            RunError{FileAction::kRead, platform::FileError{m_sourcePath, 0, texts::kFileShrank}};
    }

    // A text that stopped early never carries its end line, so that no decoder takes it as
    // whole; its output is incomplete and never replaces a file.
    if (m_result.cancelled) {
        m_stoppedWhy = texts::kEncodingCancelled;
    } else if (shrank) {
        m_stoppedWhy = texts::kFileShrank;
    } else if (m_readFailed) {
        m_stoppedWhy = texts::kFileNotReadToEnd;
    }
    if (!m_stoppedWhy && !m_output.Append(end_lines.data(), end_lines.size())) return;
    if (!FinishOutput(m_stoppedWhy != nullptr)) return;
    if (m_stoppedWhy) {
        m_result.incomplete = true;
        m_settle = Settle::kKeepBeside;
    } else {
        m_settle = Settle::kReplace;
        m_progress.SetPos(total);
    }
}

}  // namespace tavrel
