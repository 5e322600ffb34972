#include "runs/background_crc.h"

#include <system_error>

#include "codec/crc32.h"

namespace tavrel {

BackgroundCrc::BackgroundCrc(bool threaded) {
    if (!threaded) return;
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the sums are done inline.
    }
}

BackgroundCrc::~BackgroundCrc() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool BackgroundCrc::Worthwhile() {
    return std::thread::hardware_concurrency() > 1;
}

void BackgroundCrc::Start(const void* data, std::size_t n, std::uint32_t crc) {
    if (!m_thread.joinable()) {
        m_crc = Crc32(data, n, crc);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_data = data;
        m_size = n;
        m_crc = crc;
        m_queued = true;
    }
    m_wake.notify_one();
}

std::uint32_t BackgroundCrc::Wait() {
    if (m_thread.joinable()) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return !m_queued; });
    }
    return m_crc;
}

void BackgroundCrc::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_queued || m_stop; });
        if (m_stop) return;
        const void* data = m_data;
        const std::size_t n = m_size;
        const std::uint32_t from = m_crc;
        lock.unlock();
        const std::uint32_t sum = Crc32(data, n, from);
        lock.lock();
        m_crc = sum;
        m_queued = false;
        m_done.notify_one();
    }
}

}  // namespace tavrel
