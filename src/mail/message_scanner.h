// Follows the structure of a saved message, a mailbox or a saved news article as its text
// streams past, piece by piece as the line reader hands it out: the header blocks (gathered
// and read by ParseHeaderBlock), the boundaries of multiparts at any depth, message/rfc822
// parts, mailbox separator lines and the dot-stuffing of articles. It tells its caller where
// each part starts and ends and hands on the pieces of each part's body as they pass; it never
// holds a body. What it holds at a time is bounded: one header block (kMaxHeaderBlock), one
// line that may be a boundary, and the boundaries of the open multiparts (kMaxDepth).
//
// A text is taken for a message when it starts with a header block that has a MIME-Version or
// Content-Type field; for a mailbox when its first line is a "From " separator followed by a
// header field; for a news article when its first line is a status line ("222 0 <id>")
// followed by a MIME header block. Any other text is plain: every piece passes on as it came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/part_header.h"

namespace tavrel::mail {

// One thing the scanner found, in the order of the text.
struct ScanStep {
    enum class Kind {
        kBody,     // a piece of the body of the part under way
        kPart,     // a part begins: its body pieces follow
        kPartEnd,  // the part under way ended
    };
    Kind kind = Kind::kBody;
    // kBody: the piece (valid until the scanner is called again), whether its line goes on in
    // the next piece, and the line end after it ("" when it goes on or the text ended there).
    std::string_view text;
    bool cut = false;
    std::string_view line_end;
    // kPart: the part's header; null for text that belongs to no part of its own (a
    // multipart's preamble and epilogue, a text that is not a message). Valid until the
    // scanner is called again. `number` counts the header blocks read so far, from 1.
    const PartHeader* header = nullptr;
    int number = 0;
    // kPartEnd: the part ended because its message or the text ended while a multipart around
    // it was still open (no closing boundary came); or it ended at a boundary line (the line
    // end before that line belongs to the boundary, not to the part).
    bool cut_short = false;
    bool at_boundary = false;
};

class MessageScanner {
  public:
    // A header block longer than this is not taken for one.
    static constexpr std::size_t kMaxHeaderBlock = 256 * 1024;
    // Multiparts nested deeper than this are read as text.
    static constexpr std::size_t kMaxDepth = 1000;
    // A line that starts with "--" is gathered up to this length to be compared with the
    // boundaries; a longer one is body.
    static constexpr std::size_t kMaxBoundaryLine = 1024;

    enum class Form { kUndecided, kPlain, kMessage, kMailbox, kArticle };

    // The next piece of the text: `cut` its line goes on in the next piece, `line_end` the line
    // end that followed it ("\n", "\r\n", "\r", or "" when it is cut or the text ends).
    // `steps` is cleared and filled with what the piece means.
    void Take(std::string_view piece, bool cut, std::string_view line_end,
              std::vector<ScanStep>& steps);
    // The text ended: what is held is handed on, and the part under way ends.
    void Finish(std::vector<ScanStep>& steps);

    Form GetForm() const { return m_form; }
    // Whether the text was taken for a message, a mailbox or an article.
    bool IsMail() const {
        return m_form == Form::kMessage || m_form == Form::kMailbox || m_form == Form::kArticle;
    }
    // Every piece passes on as it came, from now on.
    bool Plain() const { return m_form == Form::kPlain; }
    // The next piece starts a line of a part's body: a caller may take whole lines in bulk
    // that are none of the lines the scanner acts on (no line starting "--", "From ", '.' or
    // '>'), as the bulk decoders of base64 and classic body lines never take such a line.
    bool InBody() const {
        return m_state == State::kBody && m_lineStart && !m_skipLine && m_blankEnd.empty();
    }
    // Whether a multipart is open (a line starting "--" may end the part under way).
    bool InMultipart() const { return !m_boundaries.empty(); }

  private:
    enum class State { kStart, kHeaders, kBody, kMaybeBoundary };
    // A piece of a gathered header block, kept so that a block that turns out not to be one
    // can be handed on as the pieces it came in.
    // Small, as a block of short folded lines has many: its text and line end lie in m_held.
    struct HeldPiece {
        std::uint32_t start = 0, size = 0;
        std::uint8_t end_size = 0;  // the line end's, right after the piece
        bool cut = false;
    };
    // The header block under way: of the message at the top of the text (or of a mailbox's
    // message), of a part of a multipart, or of a message/rfc822 part's message.
    enum class BlockOf { kTop, kPart, kInner };

    void StartAt(std::string_view piece, bool cut, std::string_view line_end,
                 std::vector<ScanStep>& steps);
    void TakeHeaderPiece(std::string_view piece, bool cut, std::string_view line_end,
                         bool line_start, std::vector<ScanStep>& steps);
    void TakeMaybePiece(std::string_view piece, bool cut, std::string_view line_end,
                        std::vector<ScanStep>& steps);
    void TakeBodyPiece(std::string_view piece, bool cut, std::string_view line_end,
                       std::vector<ScanStep>& steps);
    void Hold(std::string_view piece, bool cut, std::string_view line_end);
    // The header block ended (at a blank line, or before a line that is no header line).
    void EndHeaderBlock(std::vector<ScanStep>& steps);
    // The gathered pieces go on as body: of the text, when `plain`, else of a text part.
    void HandOnHeld(std::vector<ScanStep>& steps);
    // Whether a header block under way that proves not to be one makes the text plain (the
    // top of a text not yet known for a message), or is the text of a part (as is an article
    // without MIME fields after one with them).
    bool HeldMakesPlain() const {
        return m_blockOf == BlockOf::kTop && m_candidate != Form::kMailbox &&
               m_form == Form::kUndecided;
    }
    void StartPart(const PartHeader* header, std::vector<ScanStep>& steps);
    void EndPart(bool cut_short, std::vector<ScanStep>& steps, bool at_boundary = false);
    // The message ended (a mailbox's separator line, an article's last line): every
    // multipart in it too.
    void EndMessage(std::vector<ScanStep>& steps);
    // Whether `line` is a boundary line of an open multipart: its level (0 the outermost),
    // and whether it closes that multipart.
    bool MatchBoundary(std::string_view line, std::size_t& level, bool& close) const;
    void TakeBoundary(std::size_t level, bool close, std::vector<ScanStep>& steps);
    void StartHeaders(BlockOf of, bool keep_held = false);
    static void Body(std::string_view text, bool cut, std::string_view line_end,
                     std::vector<ScanStep>& steps);

    Form m_form = Form::kUndecided;
    Form m_candidate = Form::kUndecided;  // what the top header block under way would make it
    State m_state = State::kStart;
    BlockOf m_blockOf = BlockOf::kTop;
    bool m_lineStart = true;  // the next piece starts a line
    bool m_partOpen = false;  // a kPart was given and its kPartEnd not yet
    bool m_clearHeld = false;
    bool m_clearMaybe = false;
    bool m_skipLine = false;  // the rest of the line under way is dropped (a separator line)
    // The line end of a mailbox's blank line held back ("" when none is): before a separator
    // line (or the end of the text) the blank line belongs to the separator, not to the
    // message; before any other line it is the body's.
    std::string m_blankEnd;
    std::string m_blankOut;  // the line end of the blank line handed on last
    std::string m_block;     // the header block's text, line ends included
    std::string m_held;      // the gathered pieces' text (the block, with separator lines)
    std::vector<HeldPiece> m_pieces;
    std::size_t m_blockLines = 0;
    std::string m_maybe;  // a line starting "--" gathered to be compared with the boundaries
    std::vector<std::string> m_maybePieces;
    std::vector<std::string> m_boundaries;  // of the open multiparts, the innermost last
    PartHeader m_header;
    int m_parts = 0;
};

// Whether `line` (without its line end) starts a header field: a name of printable
// characters other than ':' and blanks, then ':'.
bool IsHeaderFieldLine(std::string_view line);

// Whether `line` (without its line end) is the first line of a saved news article: a status
// code of three digits ("222"), then a blank or the line's end.
bool IsStatusLine(std::string_view line);

}  // namespace tavrel::mail
