// The decode run's side of saved messages, mailboxes and articles: each part the message
// scanner finds is decoded where it lies. A part that names a file, or is not text, becomes
// that file through its transfer encoding; any other part is text, searched for sections as
// any text is, after its transfer encoding is undone.
#include <algorithm>
#include <cstring>

#include "codec/uu_format.h"
#include "platform/line_reader.h"
#include "runs/decode_run.h"
#include "runs/texts.h"

namespace tavrel {

namespace {
// A quoted-printable line is gathered whole up to this length, and decoded in pieces beyond.
constexpr std::size_t kMaxQpLine = 64 * 1024;
// Pieces of decoded text are handed to the search as the line reader cuts a text.
constexpr std::size_t kTextPiece = 80;

bool IsLeafBlank(char c) {
    return c == ' ' || c == '\t';
}

// A quoted-printable line ends in a soft break: an '=' after its trailing blanks are dropped.
bool EndsInSoftBreak(std::string_view line) {
    while (!line.empty() && IsLeafBlank(line.back())) line.remove_suffix(1);
    return !line.empty() && line.back() == '=';
}

bool IsPassedFileEncoding(mail::TransferEncoding encoding) {
    using mail::TransferEncoding;
    return encoding == TransferEncoding::kBase64 ||
           encoding == TransferEncoding::kQuotedPrintable ||
           encoding == TransferEncoding::kSevenBit || encoding == TransferEncoding::kEightBit ||
           encoding == TransferEncoding::kBinary;
}
}  // namespace

bool DecodeRun::FeedText(std::string_view piece, bool cut) {
    m_lineStart = !m_feedContinues;
    m_feedContinues = cut;
    return TakeLine(piece, cut);
}

bool DecodeRun::TakeStep(const mail::ScanStep& step) {
    switch (step.kind) {
        case mail::ScanStep::Kind::kPart:
            return StartLeaf(step.header, step.number);
        case mail::ScanStep::Kind::kPartEnd:
            return EndLeaf(step.cut_short ? texts::kPartCutShort : nullptr, step.at_boundary);
        case mail::ScanStep::Kind::kBody:
            break;
    }
    if (m_scanner.IsMail()) {
        // The scanner has undone an article's dot-stuffing and taken its last line.
        m_article = false;
        m_articleMayStart = false;
        m_afterMessage = true;
    } else if (m_afterMessage) {
        // What follows a message that is no message of its own (an article without MIME
        // headers after an article with them) starts afresh, as a text does.
        m_afterMessage = false;
        m_articleMayStart = true;
    }
    switch (m_leaf) {
        case Leaf::kNone:
            return FeedText(step.text, step.cut);
        case Leaf::kText:
            return m_leafDecoded ? TakeEncodedTextPiece(step) : FeedText(step.text, step.cut);
        case Leaf::kFile:
            return TakeFilePiece(step);
        case Leaf::kSkipped:
            return true;
    }
    return true;
}

bool DecodeRun::StartLeaf(const mail::PartHeader* header, int number) {
    m_leaf = Leaf::kText;
    m_leafDecoded = false;
    m_leafContinues = false;
    m_leafBadBase64 = false;
    m_leafProblems.clear();
    m_leafBase64 = Base64Decoder();
    m_leafQp = mail::QuotedPrintableDecoder();
    m_leafLine.clear();
    m_leafText.clear();
    m_leafLineEnd.clear();
    if (!header) return true;
    using mail::TransferEncoding;
    m_leafEncoding = header->encoding;
    if (!header->IsFile() || !IsPassedFileEncoding(header->encoding)) {
        // Text, or a file whose body is a text of its own (x-uuencode, or an encoding not
        // known here): searched for sections.
        m_leafDecoded = header->encoding == TransferEncoding::kBase64 ||
                        header->encoding == TransferEncoding::kQuotedPrintable;
        return true;
    }
    // A file: the section under way, if any, ends here.
    if (!EndSectionForNext(texts::kPartBeforeEnd)) return false;
    if (m_join.open && !FinishYencJoin()) return false;
    std::string name;
    if (header->file_name) name = std::string(KeptName(*header->file_name));
    if (!IsUsableName(name)) name = mail::DerivedName(m_inputName, number, *header);
    for (const mail::HeaderProblem& problem : header->problems) {
        if (!m_leafProblems.empty()) m_leafProblems += "; ";
        m_leafProblems += HeaderProblemText(problem);
    }
    m_leaf = Leaf::kSkipped;
    if (m_output.HasTarget() && m_status != 0) return LeaveFurtherSection(name);
    m_status = 1;
    if (!m_output.Open(name)) {
        if (m_output.HasTarget() || !IsSectionsOwnFailure(*m_result.error)) return false;
        m_result.refused.push_back(std::move(*m_result.error));
        m_result.error.reset();
        return true;
    }
    m_leaf = Leaf::kFile;
    return true;
}

std::size_t DecodeRun::DecodeLeafBase64(std::string_view text, unsigned char* out) {
    std::size_t written = 0;
    for (;;) {
        const Base64Decoder::LineResult done = m_leafBase64.DecodeLine(text, out + written);
        written += done.written;
        if (!done.bad) return written;
        // Blanks are passed over silently (writers pad lines with them); any other character
        // that is not base64 is passed over too, as mail readers do, but noted.
        if (!IsLeafBlank(text[done.bad_at])) m_leafBadBase64 = true;
        text.remove_prefix(done.bad_at + 1);
    }
}

void DecodeRun::DecodeLongQpLine(std::string& out) {
    // Up to a place where no escape and no trailing blank is cut in two.
    std::size_t cut = m_leafLine.size() - 2;
    while (cut > 0 && (IsLeafBlank(m_leafLine[cut - 1]) || m_leafLine[cut - 1] == '=' ||
                       (cut >= 2 && m_leafLine[cut - 2] == '='))) {
        --cut;
    }
    m_leafQp.DecodeLine(std::string_view(m_leafLine).substr(0, cut), "", out);
    m_leafLine.erase(0, cut);
}

bool DecodeRun::TakeFilePiece(const mail::ScanStep& step) {
    const bool line_start = !m_leafContinues;
    m_leafContinues = step.cut;
    using mail::TransferEncoding;
    switch (m_leafEncoding) {
        case TransferEncoding::kBase64: {
            if (m_output.Room() < 3 * (step.text.size() / 4 + 1) && !m_output.Flush()) return false;
            m_output.Advance(
                DecodeLeafBase64(step.text, reinterpret_cast<unsigned char*>(m_output.Tail())));
            return true;
        }
        case TransferEncoding::kQuotedPrintable: {
            m_leafLine.append(step.text);
            std::string out;
            if (step.cut) {
                if (m_leafLine.size() <= kMaxQpLine) return true;
                out = std::move(m_leafLineEnd);
                m_leafLineEnd.clear();
                DecodeLongQpLine(out);
                return m_output.Append(out.data(), out.size());
            }
            out = std::move(m_leafLineEnd);
            m_leafLineEnd.clear();
            m_leafQp.DecodeLine(m_leafLine, "", out);
            // The line end is the part's only once another line follows: the one before a
            // boundary line belongs to the boundary.
            if (!EndsInSoftBreak(m_leafLine)) m_leafLineEnd = step.line_end;
            m_leafLine.clear();
            return m_output.Append(out.data(), out.size());
        }
        default: {
            if (line_start && !m_leafLineEnd.empty()) {
                if (!m_output.Append(m_leafLineEnd.data(), m_leafLineEnd.size())) return false;
                m_leafLineEnd.clear();
            }
            if (!step.cut) m_leafLineEnd = step.line_end;
            return m_output.Append(step.text.data(), step.text.size());
        }
    }
}

bool DecodeRun::TakeEncodedTextPiece(const mail::ScanStep& step) {
    if (m_leafEncoding == mail::TransferEncoding::kBase64) {
        const std::size_t at = m_leafText.size();
        m_leafText.resize(at + 3 * (step.text.size() / 4 + 1));
        const std::size_t n =
            DecodeLeafBase64(step.text, reinterpret_cast<unsigned char*>(&m_leafText[at]));
        m_leafText.resize(at + n);
        return FeedDecodedText(false);
    }
    m_leafLine.append(step.text);
    if (step.cut) {
        if (m_leafLine.size() <= kMaxQpLine) return true;
        DecodeLongQpLine(m_leafText);
        return FeedDecodedText(false);
    }
    m_leafQp.DecodeLine(m_leafLine, step.line_end, m_leafText);
    m_leafLine.clear();
    return FeedDecodedText(false);
}

bool DecodeRun::FeedDecodedText(bool last) {
    const std::string_view text = m_leafText;
    std::size_t pos = 0;
    bool ok = true;
    while (ok && pos < text.size()) {
        const std::string_view rest = text.substr(pos);
        const std::size_t limit = std::min(rest.size(), kTextPiece);
        const std::size_t len = std::min(rest.substr(0, limit).find_first_of("\r\n"), limit);
        if (len == kTextPiece) {
            ok = FeedText(rest.substr(0, len), true);
            pos += len;
            continue;
        }
        if (len == rest.size()) {
            // No line end yet: the line goes on in the text still to come.
            if (!last) break;
            ok = FeedText(rest, false);
            pos = text.size();
            break;
        }
        std::size_t skip = 1;
        if (rest[len] == '\r') {
            if (len + 1 == rest.size() && !last) break;  // a line feed may follow
            if (len + 1 < rest.size() && rest[len + 1] == '\n') skip = 2;
        }
        ok = FeedText(rest.substr(0, len), false);
        pos += len + skip;
    }
    m_leafText.erase(0, pos);
    return ok;
}

bool DecodeRun::EndLeaf(const char* why, bool at_boundary) {
    const Leaf leaf = m_leaf;
    m_leaf = Leaf::kNone;
    using mail::TransferEncoding;
    if (leaf == Leaf::kText) {
        if (!m_leafDecoded) return true;
        if (m_leafEncoding == TransferEncoding::kQuotedPrintable && !m_leafLine.empty())
            m_leafQp.DecodeLine(m_leafLine, "", m_leafText);
        m_leafLine.clear();
        if (m_leafEncoding == TransferEncoding::kBase64) {
            unsigned char rest[2];
            m_leafText.append(reinterpret_cast<const char*>(rest), m_leafBase64.Unfinished(rest));
        }
        m_leaf = Leaf::kText;  // the last line still belongs to the part
        const bool ok = FeedDecodedText(true);
        m_leaf = Leaf::kNone;
        return ok;
    }
    if (leaf != Leaf::kFile) return true;
    std::vector<std::string> reasons;
    if (why) reasons.emplace_back(why);
    if (m_leafEncoding == TransferEncoding::kBase64) {
        unsigned char rest[2];
        const std::size_t n = m_leafBase64.Unfinished(rest);
        if (!m_output.Append(reinterpret_cast<const char*>(rest), n)) return false;
        // A part's base64 text is padded to whole groups: one left unfinished was cut (its
        // whole characters still give their bytes, as mail readers give them).
        if (m_leafBase64.Finish() != 0) reasons.emplace_back(texts::kBase64EndedInGroup);
        if (m_leafBadBase64) reasons.emplace_back(texts::kPartNotBase64);
    } else {
        std::string out;
        if (!at_boundary) out = m_leafLineEnd;
        if (m_leafEncoding == TransferEncoding::kQuotedPrintable && !m_leafLine.empty())
            m_leafQp.DecodeLine(m_leafLine, "", out);
        if (!m_output.Append(out.data(), out.size())) return false;
    }
    m_leafLine.clear();
    m_leafLineEnd.clear();
    if (!m_leafProblems.empty()) reasons.push_back(PartHeaderReason(m_leafProblems));
    m_status = 2;
    if (reasons.empty()) return FinishSectionAs(std::nullopt);
    std::string joined = reasons.front();
    for (std::size_t i = 1; i < reasons.size(); ++i) joined += "; " + reasons[i];
    return FinishSectionAs(std::move(joined));
}

std::int64_t DecodeRun::DecodeLeafBulk(platform::LineReader& reader, std::size_t most) {
    if (m_leafEncoding != mail::TransferEncoding::kBase64 || !m_leafBase64.Aligned()) return 0;
    return Base64LinesToOutput(reader, most);
}

}  // namespace tavrel
