#include "platform/write_buffer.h"

namespace tavrel::platform {

// The first byte after a flush may sit anywhere in the first page, so one page more than the
// promised room.
WriteBuffer::WriteBuffer(std::size_t capacity) : buffer_(capacity + kPage) {}

void WriteBuffer::Restart() {
    StartAt(0);
}

void WriteBuffer::StartAt(std::uint64_t offset) {
    offset_ = offset;
    start_ = end_ = static_cast<std::size_t>(offset_ % kPage);
}

}  // namespace tavrel::platform
