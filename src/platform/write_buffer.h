// Collects the output of a run so that it leaves in one write per flush, from memory that lines
// up with the file: the byte for file offset O is kept at O mod kPage within a page (see
// PageBuffer). Codecs write straight into Tail(); nothing is copied on the way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/page_buffer.h"

namespace tavrel::platform {

class WriteBuffer {
  public:
    // Room for at least `capacity` bytes after every Drained or Restart.
    explicit WriteBuffer(std::size_t capacity);

    // A new file begins at offset 0; anything pending is dropped.
    void Restart();

    char* Tail() const { return m_buffer.data() + m_end; }
    std::size_t Room() const { return m_buffer.size() - m_end; }
    // `count` more bytes (at most Room()) were put at Tail().
    void Advance(std::size_t count) { m_end += count; }

    const char* Pending() const { return m_buffer.data() + m_start; }
    std::size_t PendingSize() const { return m_end - m_start; }
    // The pending bytes have been written; what follows goes after them in the file.
    void Drained();

  private:
    PageBuffer m_buffer;
    std::uint64_t m_offset = 0;  // file offset of Pending()
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

}  // namespace tavrel::platform
