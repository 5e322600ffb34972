#include "platform/write_buffer.h"

namespace tavrel::platform {

// The first byte after a flush may sit anywhere in the first page, so one page more than the
// promised room.
WriteBuffer::WriteBuffer(std::size_t capacity) : buffer_(capacity + kPage) {}

void WriteBuffer::Restart() {
    offset_ = 0;
    start_ = end_ = 0;
}

void WriteBuffer::Drained() {
    offset_ += end_ - start_;
    start_ = end_ = static_cast<std::size_t>(offset_ % kPage);
}

}  // namespace tavrel::platform
