// Working memory for file I/O that starts on a page boundary and is left uninitialised.
//
// The system copies between a buffer and the page cache several times faster when the bytes
// for file offset O sit at O mod kPage within a page of the buffer (on some processors a copy
// whose source and destination are 1..31 bytes apart within a page runs at a quarter of the
// speed). The readers and writers built on this buffer keep that placement.
#pragma once

#include <cstddef>
#include <memory>

namespace tavrel::platform {

inline constexpr std::size_t kPage = 4096;

class PageBuffer {
  public:
    PageBuffer() = default;
    explicit PageBuffer(std::size_t size);

    char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

  private:
    struct Release {
        void operator()(char* p) const;
    };
    std::unique_ptr<char[], Release> m_data;
    std::size_t m_size = 0;
};

}  // namespace tavrel::platform
