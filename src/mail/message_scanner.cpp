/*
 * Routes each piece the line reader hands out by state: in kStart the first line decides the form,
 * in kHeaders pieces are gathered into m_block and kept in m_held and m_pieces, and in kBody
 * pieces pass on as steps after checks for an article's final dot, mailbox separators and boundary
 * lines. A line that starts "--" but is cut waits in kMaybeBoundary until it can be compared
 * whole. Steps hold views into m_held, m_maybePieces, m_blankOut and m_header, so those buffers
 * are cleared only at the start of the next Take, through m_clearHeld and m_clearMaybe. After the
 * last piece, Finish hands on whatever is still held and ends the open part.
 */
#include "mail/message_scanner.h"

namespace tavrel::mail {

namespace {
// substr clamps to the text's size, so a text shorter than `start` compares unequal.
bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// ASCII letters only; every other byte stays as it is, so names compare bytewise outside A to Z.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Whether a header block has a field that makes its message a MIME one.
bool HasMimeField(std::string_view block) {
    // A "\r\n" split at '\r' leaves an empty line for the next turn; it has no colon and is passed
    // over.
    while (!block.empty()) {
        const std::size_t feed = block.find_first_of("\r\n");
        const std::string_view line = block.substr(0, feed);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view name = line.substr(0, colon);
            if (EqualsNoCase(name, "mime-version") || EqualsNoCase(name, "content-type"))
                return true;
        }
        if (feed == std::string_view::npos) break;
        block.remove_prefix(feed + 1);
    }
    return false;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

// "222 0 <id>" passes; "2223" fails because the fourth character is not a blank, and "600" fails
// on its first digit.
bool IsStatusLine(std::string_view line) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && digit(line[1]) &&
           digit(line[2]) && (line.size() == 3 || line[3] == ' ');
}

// "Subject: hi" passes; "From x" fails at the blank, byte 32, before any colon is reached; an
// empty line fails.
bool IsHeaderFieldLine(std::string_view line) {
    for (const char c : line) {
        if (c == ':') return true;
        const auto u = static_cast<unsigned char>(c);
        if (u < 33 || u > 126) return false;
    }
    return false;
}

void MessageScanner::Body(std::string_view text, bool cut, std::string_view line_end,
                          std::vector<ScanStep>& steps) {
    ScanStep step;
    step.kind = ScanStep::Kind::kBody;
    step.text = text;
    step.cut = cut;
    // A cut piece has no line end of its own, whatever the caller passed.
    step.line_end = cut ? std::string_view() : line_end;
    steps.push_back(step);
}

void MessageScanner::Take(std::string_view piece, bool cut, std::string_view line_end,
                          std::vector<ScanStep>& steps) {
    // Cleared here and not earlier: the steps of the previous call pointed into these buffers.
    steps.clear();
    if (m_clearHeld) {
        m_clearHeld = false;
        m_held.clear();
        m_pieces.clear();
    }
    if (m_clearMaybe) {
        m_clearMaybe = false;
        m_maybePieces.clear();
    }
    // Whether this piece starts a line depends only on whether the previous piece was cut.
    const bool line_start = m_lineStart;
    m_lineStart = !cut;
    if (m_form == Form::kPlain) {
        Body(piece, cut, line_end, steps);
        return;
    }
    // The rest of a separator line is dropped while its pieces stay cut; the next line start ends
    // the skip.
    if (m_skipLine && !line_start) {
        m_skipLine = cut;
        return;
    }
    m_skipLine = false;
    switch (m_state) {
        case State::kStart:
            StartAt(piece, cut, line_end, steps);
            return;
        case State::kHeaders:
            TakeHeaderPiece(piece, cut, line_end, line_start, steps);
            return;
        case State::kMaybeBoundary:
            TakeMaybePiece(piece, cut, line_end, steps);
            return;
        case State::kBody:
            if (line_start) {
                // A held blank line is dropped when a separator follows, since it belongs to the
                // separator; otherwise it goes on as an empty body line ahead of this one.
                if (!m_blankEnd.empty()) {
                    // Handed on from a copy of its own, since a blank line that follows is
                    // held in m_blankEnd; its empty text points into its line end.
                    m_blankOut.swap(m_blankEnd);
                    m_blankEnd.clear();
                    const std::string_view blank(m_blankOut);
                    if (!StartsWith(piece, "From ")) Body(blank.substr(0, 0), false, blank, steps);
                }
                TakeBodyPiece(piece, cut, line_end, steps);
            } else {
                Body(piece, cut, line_end, steps);
            }
            return;
    }
}

void MessageScanner::Finish(std::vector<ScanStep>& steps) {
    steps.clear();
    if (m_form == Form::kPlain) return;
    // A blank line still held at the end belongs to no message and is dropped.
    m_blankEnd.clear();  // the mailbox's last blank line ends it
    if (m_state == State::kHeaders) {
        // A header block that never ended is no header block.
        HandOnHeld(steps);
    } else if (m_state == State::kMaybeBoundary) {
        // Every gathered piece was cut; the last goes on uncut with no line end, because the text
        // ended there.
        for (std::size_t i = 0; i < m_maybePieces.size(); ++i)
            Body(m_maybePieces[i], i + 1 < m_maybePieces.size(), "", steps);
        m_state = State::kBody;
    }
    // The part is cut short when a multipart is still open.
    EndPart(!m_boundaries.empty(), steps);
}

void MessageScanner::StartAt(std::string_view piece, bool cut, std::string_view line_end,
                             std::vector<ScanStep>& steps) {
    // Once the form is known, as between articles, an empty whole line in kStart is body that
    // belongs to no part.
    if (m_form != Form::kUndecided && piece.empty() && !cut) {
        // Blank lines between the articles of a file.
        Body(piece, cut, line_end, steps);
        return;
    }
    // The status line is held and kept by StartHeaders, so it can be handed on if the block that
    // follows has no MIME field.
    if (!cut && IsStatusLine(piece)) {
        m_candidate = Form::kArticle;
        Hold(piece, cut, line_end);
        StartHeaders(BlockOf::kTop, true);
        return;
    }
    // Only the first separator is seen here; later ones are caught in TakeBodyPiece.
    if (StartsWith(piece, "From ") && m_form == Form::kUndecided) {
        m_candidate = Form::kMailbox;
        Hold(piece, cut, line_end);
        m_skipLine = cut;
        StartHeaders(BlockOf::kTop, true);
        return;
    }
    if (IsHeaderFieldLine(piece)) {
        m_candidate = m_form == Form::kUndecided ? Form::kMessage : m_form;
        StartHeaders(BlockOf::kTop);
        TakeHeaderPiece(piece, cut, line_end, true, steps);
        return;
    }
    // Any other first line makes the whole text plain from now on.
    m_form = Form::kPlain;
    Body(piece, cut, line_end, steps);
}

void MessageScanner::StartHeaders(BlockOf of, bool keep_held) {
    m_state = State::kHeaders;
    m_blockOf = of;
    m_block.clear();
    m_blockLines = 0;
    if (!keep_held) {
        m_held.clear();
        m_pieces.clear();
    }
}

void MessageScanner::Hold(std::string_view piece, bool cut, std::string_view line_end) {
    HeldPiece held;
    held.start = static_cast<std::uint32_t>(m_held.size());
    held.size = static_cast<std::uint32_t>(piece.size());
    held.cut = cut;
    m_held.append(piece);
    if (!cut) {
        // A line end is at most two bytes, so it fits the 8-bit size.
        held.end_size = static_cast<std::uint8_t>(line_end.size());
        m_held.append(line_end);
    }
    m_pieces.push_back(held);
}

void MessageScanner::TakeHeaderPiece(std::string_view piece, bool cut, std::string_view line_end,
                                     bool line_start, std::vector<ScanStep>& steps) {
    if (line_start) {
        if (piece.empty() && !cut) {
            // The blank line that ends the block.
            Hold(piece, cut, line_end);
            EndHeaderBlock(steps);
            return;
        }
        // A folded line, one that starts with a blank, counts as a field only after at least one
        // field line of the block.
        const bool field = IsHeaderFieldLine(piece) || (IsBlank(piece.front()) && m_blockLines > 0);
        if (!field || (m_candidate == Form::kMailbox && StartsWith(piece, "From "))) {
            // A line that is no header line ends the block and begins the body.
            EndHeaderBlock(steps);
            // EndHeaderBlock may have made the text plain, entered a body, or opened a
            // message/rfc822 part's inner block, for which this line is the first.
            if (m_form == Form::kPlain) {
                Body(piece, cut, line_end, steps);
            } else if (m_state == State::kBody) {
                TakeBodyPiece(piece, cut, line_end, steps);
            } else {
                // The header block of a message inside a part: this line is its first.
                TakeHeaderPiece(piece, cut, line_end, true, steps);
            }
            return;
        }
        ++m_blockLines;
    }
    // With kMaxHeaderBlock at 262144 bytes, a piece that would take the block past that turns
    // everything held into body.
    if (m_block.size() + piece.size() + line_end.size() > kMaxHeaderBlock) {
        // Too long for a header block: what was gathered, and this piece, are text.
        Hold(piece, cut, line_end);
        HandOnHeld(steps);
        return;
    }
    m_block.append(piece);
    if (!cut) m_block.append(line_end);
    Hold(piece, cut, line_end);
}

void MessageScanner::HandOnHeld(std::vector<ScanStep>& steps) {
    // Only an undecided top block that is not a mailbox's makes the text plain; otherwise the held
    // text becomes a part with no header.
    if (HeldMakesPlain()) {
        m_form = Form::kPlain;
    } else {
        // A mailbox whose first header block is too long is a mailbox still.
        if (m_form == Form::kUndecided) m_form = m_candidate;
        StartPart(nullptr, steps);
    }
    m_state = State::kBody;
    const std::string_view text = m_held;
    for (const HeldPiece& held : m_pieces) {
        Body(text.substr(held.start, held.size), held.cut,
             text.substr(held.start + held.size, held.end_size), steps);
    }
    m_block.clear();
    // The steps just made point into m_held, so it is cleared on the next call.
    m_clearHeld = true;
}

void MessageScanner::EndHeaderBlock(std::vector<ScanStep>& steps) {
    if (m_blockOf == BlockOf::kTop) {
        // A top block with no MIME field is not taken for a message, unless it follows a mailbox
        // separator.
        if (m_candidate != Form::kMailbox && !HasMimeField(m_block)) {
            HandOnHeld(steps);
            return;
        }
        m_form = m_candidate;
    }
    // The kPart step points at m_header, which stays unchanged until the next block is read.
    m_header = ParseHeaderBlock(m_block);
    ++m_parts;
    m_block.clear();
    m_held.clear();
    m_pieces.clear();
    // A message/rfc822 part gives no kPart step of its own, but its block still counts in m_parts.
    if (m_header.IsMessage()) {
        // The message it holds: its header block follows at once.
        StartHeaders(BlockOf::kInner);
        return;
    }
    m_state = State::kBody;
    // A multipart with no boundary, or one past kMaxDepth, goes on as a single part with its
    // header.
    if (m_header.IsMultipart() && !m_header.boundary.empty() && m_boundaries.size() < kMaxDepth) {
        m_boundaries.push_back("--" + m_header.boundary);
        StartPart(nullptr, steps);  // the preamble
        return;
    }
    StartPart(&m_header, steps);
}

void MessageScanner::StartPart(const PartHeader* header, std::vector<ScanStep>& steps) {
    // Any part still open ends first, so each kPart follows the previous part's kPartEnd.
    EndPart(false, steps);
    ScanStep step;
    step.kind = ScanStep::Kind::kPart;
    step.header = header;
    step.number = header ? m_parts : 0;
    steps.push_back(step);
    m_partOpen = true;
}

void MessageScanner::EndPart(bool cut_short, std::vector<ScanStep>& steps, bool at_boundary) {
    // With no part open this adds nothing, so at most one kPartEnd follows each kPart.
    if (!m_partOpen) return;
    ScanStep step;
    step.kind = ScanStep::Kind::kPartEnd;
    step.cut_short = cut_short;
    step.at_boundary = at_boundary;
    steps.push_back(step);
    m_partOpen = false;
}

void MessageScanner::EndMessage(std::vector<ScanStep>& steps) {
    EndPart(!m_boundaries.empty(), steps);
    m_boundaries.clear();
}

void MessageScanner::TakeBodyPiece(std::string_view piece, bool cut, std::string_view line_end,
                                   std::vector<ScanStep>& steps) {
    if (m_form == Form::kArticle) {
        // A lone "." ends the article and returns to kStart for the next one in the file; ".."
        // loses one dot.
        if (!cut && piece == ".") {
            EndMessage(steps);
            m_state = State::kStart;
            return;
        }
        if (StartsWith(piece, "..")) piece.remove_prefix(1);
    } else if (m_form == Form::kMailbox) {
        // A blank line with a line end waits in m_blankEnd until the next line shows whether a
        // separator follows.
        if (piece.empty() && !cut && !line_end.empty()) {
            m_blankEnd.assign(line_end);
            return;
        }
        if (StartsWith(piece, "From ")) {
            EndMessage(steps);
            m_candidate = Form::kMailbox;
            m_skipLine = cut;
            StartHeaders(BlockOf::kTop);
            return;
        }
        // A quoted separator: one '>' less.
        const std::size_t quotes = piece.find_first_not_of('>');
        if (quotes != 0 && quotes != std::string_view::npos &&
            StartsWith(piece.substr(quotes), "From ")) {
            piece.remove_prefix(1);
        }
    }
    if (!m_boundaries.empty() && StartsWith(piece, "--")) {
        // A cut line cannot be compared yet; its pieces are copied, since the caller's text does
        // not outlive the call.
        if (cut) {
            m_state = State::kMaybeBoundary;
            m_maybe.assign(piece);
            m_maybePieces.clear();
            m_maybePieces.emplace_back(piece);
            return;
        }
        std::size_t level = 0;
        bool close = false;
        if (MatchBoundary(piece, level, close)) {
            TakeBoundary(level, close, steps);
            return;
        }
    }
    Body(piece, cut, line_end, steps);
}

void MessageScanner::TakeMaybePiece(std::string_view piece, bool cut, std::string_view line_end,
                                    std::vector<ScanStep>& steps) {
    m_maybePieces.emplace_back(piece);
    m_maybe.append(piece);
    // Gathering goes on while pieces stay cut and the line is within kMaxBoundaryLine, 1024 bytes.
    if (cut && m_maybe.size() <= kMaxBoundaryLine) return;
    std::size_t level = 0;
    bool close = false;
    if (!cut && MatchBoundary(m_maybe, level, close)) {
        m_maybe.clear();
        m_maybePieces.clear();
        m_state = State::kBody;
        TakeBoundary(level, close, steps);
        return;
    }
    // Body after all (too long for a boundary line, or none): the pieces as they came.
    for (std::size_t i = 0; i + 1 < m_maybePieces.size(); ++i)
        Body(m_maybePieces[i], true, "", steps);
    Body(m_maybePieces.back(), cut, line_end, steps);
    m_maybe.clear();
    m_clearMaybe = true;
    m_state = State::kBody;
}

bool MessageScanner::MatchBoundary(std::string_view line, std::size_t& level, bool& close) const {
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    for (std::size_t i = m_boundaries.size(); i-- > 0;) {
        const std::string& boundary = m_boundaries[i];
        if (!StartsWith(line, boundary)) continue;
        const std::string_view rest = line.substr(boundary.size());
        // With boundaries "--a" and "--b", the line "--b--" gives level 1 and close; "--bx"
        // matches neither.
        if (rest.empty() || rest == "--") {
            level = i;
            close = !rest.empty();
            return true;
        }
    }
    return false;
}

void MessageScanner::TakeBoundary(std::size_t level, bool close, std::vector<ScanStep>& steps) {
    EndPart(false, steps, true);
    // A boundary of an outer multipart also closes every multipart inside it that never closed.
    m_boundaries.resize(level + 1);
    // A closing line drops its multipart, and what follows up to the next boundary is its
    // epilogue.
    if (close) {
        m_boundaries.pop_back();
        StartPart(nullptr, steps);  // the epilogue
        m_state = State::kBody;
        return;
    }
    // Otherwise the next part's header block follows at once.
    StartHeaders(BlockOf::kPart);
}

}  // namespace tavrel::mail
