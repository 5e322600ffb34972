#include "runs/background_crc.h"

#include <algorithm>
#include <system_error>

#include "codec/crc32.h"

namespace tavrel {

namespace {
// Small enough that the caller seldom waits long for a piece the thread holds; large enough
// that the sums run at full speed and joining them costs nothing to speak of.
constexpr std::size_t kCrcPiece = std::size_t{64} << 10;
}  // namespace

BackgroundCrc::BackgroundCrc(bool threaded) {
    if (!threaded) return;
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller sums everything.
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
    // The last Wait saw every piece of the block before done, so no piece of it is held now.
    Block block{m_block.number + 1, static_cast<const unsigned char*>(data), n,
                (n + kCrcPiece - 1) / kCrcPiece};
    m_from = crc;
    m_sums.assign(block.pieces, 0);
    m_done.store(0, std::memory_order_relaxed);
    m_next.store(std::uint64_t{block.number} << 32, std::memory_order_release);
    if (!m_thread.joinable()) {
        m_block = block;
        return;
    }
    {
        // The thread reads the block under the lock, whenever it comes to it.
        std::lock_guard lock(m_mutex);
        m_block = block;
        m_queued = true;
    }
    m_wake.notify_one();
}

void BackgroundCrc::SumPieces(const Block& block) {
    const std::uint64_t first = std::uint64_t{block.number} << 32;
    std::uint64_t next = m_next.load(std::memory_order_acquire);
    for (;;) {
        // Another block's number, or no piece left: nothing more to take here.
        if ((next & ~std::uint64_t{0xffffffff}) != first || next - first >= block.pieces) return;
        if (!m_next.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) continue;
        const std::size_t piece = static_cast<std::size_t>(next - first);
        const std::size_t at = piece * kCrcPiece;
        m_sums[piece] = Crc32(block.data + at, std::min(kCrcPiece, block.size - at));
        if (m_done.fetch_add(1, std::memory_order_acq_rel) + 1 == block.pieces &&
            std::this_thread::get_id() == m_thread.get_id()) {
            // The caller may be waiting for this piece.
            std::lock_guard lock(m_mutex);
            m_finished.notify_one();
        }
        next = m_next.load(std::memory_order_acquire);
    }
}

std::uint32_t BackgroundCrc::Wait() {
    const Block block = m_block;
    SumPieces(block);
    if (m_done.load(std::memory_order_acquire) != block.pieces) {
        // The thread holds the last pieces.
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock,
                        [&] { return m_done.load(std::memory_order_acquire) == block.pieces; });
    }
    std::uint32_t crc = m_from;
    for (std::size_t piece = 0; piece < block.pieces; ++piece) {
        const std::size_t at = piece * kCrcPiece;
        crc = Crc32Combine(crc, m_sums[piece], std::min(kCrcPiece, block.size - at));
    }
    return crc;
}

void BackgroundCrc::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_queued || m_stop; });
        if (m_stop) return;
        m_queued = false;
        const Block block = m_block;
        lock.unlock();
        SumPieces(block);
        lock.lock();
    }
}

}  // namespace tavrel
