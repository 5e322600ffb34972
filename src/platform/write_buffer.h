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

    char* Tail() const { return buffer_.data() + end_; }
    std::size_t Room() const { return buffer_.size() - end_; }
    // `count` more bytes (at most Room()) were put at Tail().
    void Advance(std::size_t count) { end_ += count; }

    const char* Pending() const { return buffer_.data() + start_; }
    std::size_t PendingSize() const { return end_ - start_; }
    // The pending bytes have been written; what follows goes after them in the file.
    void Drained();

  private:
    PageBuffer buffer_;
    std::uint64_t offset_ = 0;  // file offset of Pending()
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

}  // namespace tavrel::platform
