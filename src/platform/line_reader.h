// Reads a text in large blocks and hands it out as lines by the decode rules:
// a line ends at a line feed, or at a carriage return (a line feed right after it is taken
// with it), or after 80 characters, so a longer line comes out in pieces. The line end is not
// part of the line. A last line without a line end is a line too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/page_buffer.h"

namespace tavrel::platform {

class LineReader {
  public:
    static constexpr std::size_t kDefaultBlock = std::size_t{1} << 20;
    // The longest piece handed out: a longer line comes out in pieces of this many characters.
    static constexpr std::size_t kPieceLimit = 80;

    explicit LineReader(ByteSource& source, std::size_t block_size = kDefaultBlock);

    // The next piece, valid until the next call. False at the end of the text or on a read
    // error (see Error).
    bool ReadLine(std::string_view& line);

    // Whether the last piece stopped at the 80-character limit with its line going on.
    bool LastLineWasCut() const { return m_lastCut; }

    // The line end that followed the last piece: "\n", "\r\n", "\r", or "" when the piece was
    // cut or the text ended there.
    std::string_view LastLineEnd() const { return m_lastEnd; }

    // The bytes buffered at the current position, at least min(want, 4096, block size) of them
    // unless the text ends first, and often far more. For bulk decoding; Advance moves past what
    // was used.
    std::string_view Peek(std::size_t want);
    void Advance(std::size_t count);

    // True when no byte is left.
    bool AtEnd();

    // The offset in the source of the next byte to be handed out: where the next line starts.
    std::uint64_t Offset() const { return m_readTotal - (m_end - m_pos); }

    const std::optional<FileError>& Error() const { return m_error; }

    // When the source is a regular file that ended before the size it had when the reader was
    // made (another program cut it short while it was read): the file's path. The text ends
    // where the file was cut.
    const std::optional<std::string>& ShrankFile() const { return m_shrank; }

  private:
    // Makes at least `want` (at most kPage) bytes available from m_pos unless the source ends
    // first.
    void Fill(std::size_t want);

    ByteSource& m_source;
    std::size_t m_block;
    // What a regular file held from where it stood when reading began.
    std::optional<ByteSource::Extent> m_extent;
    // Bytes read from the source go to the place that matches their offset within a page (the
    // source is taken to start on a page boundary), after up to a page of bytes kept from
    // before; see PageBuffer.
    PageBuffer m_buffer;
    std::uint64_t m_readTotal = 0;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_lastCut = false;
    std::string_view m_lastEnd;
    std::optional<FileError> m_error;
    std::optional<std::string> m_shrank;
};

}  // namespace tavrel::platform
