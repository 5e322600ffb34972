/*
 * Allocates uninitialised page-aligned memory, one byte even for size 0, and frees it with the
 * matching aligned delete.
 */
#include "platform/page_buffer.h"

#include <new>

namespace tavrel::platform {

PageBuffer::PageBuffer(std::size_t size)
    : m_data(static_cast<char*>(::operator new (size == 0 ? 1 : size, std::align_val_t{kPage}))),
      m_size(size) {}

void PageBuffer::Release::operator()(char* p) const {
    ::operator delete (p, std::align_val_t{kPage});
}

}  // namespace tavrel::platform
