#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

namespace tavrel::platform {

namespace {
constexpr std::size_t kLineLimit = LineReader::kPieceLimit;
// Enough for a whole piece and the two characters of a line end after it.
constexpr std::size_t kLineWindow = kLineLimit + 2;
}  // namespace

// A page for the bytes kept from before a refill, a page in which the next read starts at its
// offset's place, and the block (at least a page, so that a short block still reaches `want`).
LineReader::LineReader(ByteSource& source, std::size_t block_size)
    : m_source(source),
      m_block(std::max<std::size_t>(block_size, 1)),
      m_extent(source.RegularExtent()),
      m_buffer(3 * kPage + std::max(m_block, kPage)) {}

void LineReader::Fill(std::size_t want) {
    if (m_end - m_pos >= want || m_eof) return;
    // Fewer than want <= kPage bytes are kept; they move to just before the place of the next
    // read, which lies in [kPage, 2 * kPage).
    const std::size_t keep = m_end - m_pos;
    const std::size_t start = kPage + static_cast<std::size_t>(m_readTotal % kPage);
    std::memmove(m_buffer.data() + start - keep, m_buffer.data() + m_pos, keep);
    m_pos = start - keep;
    m_end = start;
    // m_end stays below m_pos + want <= 3 * kPage before each read, so there is always room.
    while (m_end - m_pos < want && !m_eof) {
        const std::size_t room = std::min(m_buffer.size() - m_end, m_block);
        const Result<std::size_t> got = m_source.Read(m_buffer.data() + m_end, room);
        if (!got) m_error = got.Error();
        if (!got || *got == 0) {
            m_eof = true;  // the end, or a read error that Error() reports
            if (m_extent && !m_error && m_readTotal < m_extent->bytes_left)
                m_shrank = m_extent->path;
            break;
        }
        m_end += *got;
        m_readTotal += *got;
    }
}

bool LineReader::AtEnd() {
    Fill(1);
    return m_pos == m_end;
}

bool LineReader::ReadLine(std::string_view& line) {
    Fill(kLineWindow);
    if (m_pos == m_end) return false;
    const char* start = m_buffer.data() + m_pos;
    const std::size_t avail = m_end - m_pos;
    const std::size_t limit = std::min(avail, kLineLimit);
    // The line ends at the first line feed or carriage return within the limit.
    const auto* feed = static_cast<const char*>(std::memchr(start, '\n', limit));
    const std::size_t before_feed = feed ? static_cast<std::size_t>(feed - start) : limit;
    const auto* carriage = static_cast<const char*>(std::memchr(start, '\r', before_feed));
    const std::size_t len = carriage ? static_cast<std::size_t>(carriage - start) : before_feed;
    line = std::string_view(start, len);
    m_lastCut = false;
    m_lastEnd = {};
    if (len == kLineLimit) {
        m_pos += len;  // 80 characters taken; what follows, even a line end, is the next piece
        m_lastCut = true;
    } else if (len < avail) {
        if (start[len] == '\n') {
            m_pos += len + 1;
            m_lastEnd = "\n";
        } else if (start[len] == '\r') {
            m_pos += len + 1;
            m_lastEnd = "\r";
            if (len + 1 < avail && start[len + 1] == '\n') {
                ++m_pos;
                m_lastEnd = "\r\n";
            }
        }
    } else {
        m_pos += len;  // the text ends here
    }
    return true;
}

std::string_view LineReader::Peek(std::size_t want) {
    Fill(std::min({want, m_block, kPage}));
    return std::string_view(m_buffer.data() + m_pos, m_end - m_pos);
}

void LineReader::Advance(std::size_t count) {
    m_pos += std::min(count, m_end - m_pos);
}

}  // namespace tavrel::platform
