#include "platform/write_buffer.h"

namespace tavrel::platform {

// The first byte after a flush may sit anywhere in the first page, so one page more than the
// promised room.
WriteBuffer::WriteBuffer(std::size_t capacity) : m_buffer(capacity + kPage) {}

void WriteBuffer::Restart() {
    m_offset = 0;
    m_start = m_end = 0;
}

void WriteBuffer::Drained() {
    m_offset += m_end - m_start;
    m_start = m_end = static_cast<std::size_t>(m_offset % kPage);
}

}  // namespace tavrel::platform
