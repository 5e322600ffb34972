// The yEnc form of the encode run: a text or a set of parts, each with its own keyword lines.
#include <algorithm>

#include "codec/crc32.h"
#include "codec/yenc_codec.h"
#include "platform/page_buffer.h"
#include "runs/encode_run.h"
#include "runs/texts.h"
#include "runs/yenc_text.h"

namespace tavrel {

void EncodeRun::EncodeYenc() {
    // The first line states the file's size, so the size must be known before the first byte
    // is written: a pipe's is known only at its end.
    const std::optional<platform::ByteSource::Extent> extent = m_input.RegularExtent();
    if (!extent) {
        m_result.error = RunError{FileAction::kRead,
                                  platform::FileError{m_sourcePath, 0, texts::kYencNeedsSize}};
        return;
    }
    const std::uint64_t size = extent->bytes_left;
    m_inputSize = size;
    const YencParts plan = PlanYencParts(size, m_partSizeKB);
    m_yencParts = plan.count;
    // A set of one part is a single text (a file of no bytes has no range to state).
    const bool set = plan.count > 1;
    const std::int64_t total = ProgressSteps(RunKind::kEncode, size);
    m_progress.SetRange(1, total);
    m_readOffset = 0;
    m_readFailed = false;

    const std::size_t piece = std::clamp<std::size_t>(IoBlockBytes(m_options, size), 1,
                                                      m_options.chunk_lines * kYencLineChars);
    // A piece's text beside the keyword lines, so a piece is never split between two writes.
    m_output.Reserve(YencEncodeBound(piece) + 2 * m_beginName.size() + 256);
    if (m_partSizeKB > 0) m_output.HoldReplacements();

    std::uint32_t file_crc = 0;
    std::uint64_t done = 0;
    for (std::int64_t part = 1; part == 1 || done < size; ++part) {
        const bool opened = m_partSizeKB == 0
                                ? OpenOutput(EncodeOutputName(m_sourcePath, 0, 0, m_form))
                                : OpenNextPart();
        if (!opened) return;
        const std::uint64_t bytes = std::min(plan.part_bytes, size - done);
        std::string head = YencBeginLine(set ? part : 0, plan.count, size, m_beginName);
        if (set) head += YencPartLine(done + 1, done + bytes);
        if (!m_output.Append(head.data(), head.size())) return;
        std::uint32_t part_crc = 0;
        bool stopped = false;
        if (!EncodeYencBytes(bytes, part_crc, stopped)) {
            if (stopped) EndText({}, total);
            return;
        }
        file_crc = Crc32Combine(file_crc, part_crc, bytes);
        done += bytes;
        const bool last = done == size;
        const std::string end =
            YencEndLine(bytes, set ? part : 0, part_crc,
                        last ? std::optional<std::uint32_t>(file_crc) : std::nullopt);
        if (last) {
            CheckInputGrew();
            EndText(end, total);
            return;
        }
        if (!m_output.Append(end.data(), end.size())) return;
    }
}

void EncodeRun::CheckInputGrew() {
    // A file that grew while it was read would not be the size stated.
    unsigned char probe = 0;
    const platform::Result<std::size_t> more = m_input.Read(&probe, 1);
    if (more && *more > 0) {
        m_result.error =
            RunError{FileAction::kRead, platform::FileError{m_sourcePath, 0, texts::kFileGrew}};
        m_stoppedWhy = texts::kFileGrew;
    }
}

bool EncodeRun::EncodeYencBytes(std::uint64_t bytes, std::uint32_t& part_crc, bool& stopped) {
    const YencCodec& codec = ActiveYencCodec();
    const std::size_t piece = std::clamp<std::size_t>(IoBlockBytes(m_options, m_inputSize), 1,
                                                      m_options.chunk_lines * kYencLineChars);
    // Bytes are read to the place that matches their offset within a page (see PageBuffer).
    const platform::PageBuffer in(piece + platform::kPage);
    YencEncodeState state;
    std::uint64_t left = bytes;
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, left));
        auto* data = reinterpret_cast<unsigned char*>(in.data()) + m_readOffset % platform::kPage;
        const Piece got = ReadPiece(data, want);
        if (got.error && platform::StoppedWhileWaiting(*got.error)) {
            m_result.cancelled = true;
        } else if (got.error) {
            m_result.error = RunError{FileAction::kRead, *got.error};
            m_readFailed = true;
        } else if (m_progress.IsCancelRequested()) {
            m_result.cancelled = true;
        }
        if (m_result.cancelled) {
            stopped = true;
            return false;
        }
        if (m_output.Room() < YencEncodeBound(got.have) && !m_output.Flush()) return false;
        // The part's last byte ends its last line.
        const bool final = got.have == left;
        m_output.Advance(codec.encode(data, got.have, m_output.Tail(), state, final));
        part_crc = Crc32(data, got.have, part_crc);
        const std::int64_t steps_before = ProgressSteps(RunKind::kEncode, m_readOffset);
        m_readOffset += got.have;
        m_progress.StepIt(ProgressSteps(RunKind::kEncode, m_readOffset) - steps_before);
        left -= got.have;
        if (got.have < want) {
            // The input ended early (EndText tells a file cut short) or failed to be read.
            stopped = true;
            return false;
        }
    }
    return true;
}

}  // namespace tavrel
