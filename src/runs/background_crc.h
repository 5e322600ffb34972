// A CRC-32 summed with the help of a thread of its own, so that a run can sum a block of its
// output while it writes that block. The block is cut into pieces that the thread and the
// caller take in turn: what the thread has not taken when the caller comes to Wait (a busy
// machine may not have run it at all), the caller sums itself, so a thread kept waiting for a
// processor never holds the run up by more than the piece it is in. Where the machine has one
// processor, or no thread can be started, the caller sums everything.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel {

class BackgroundCrc {
  public:
    // `threaded` false: no thread; Wait sums the whole block.
    explicit BackgroundCrc(bool threaded);
    ~BackgroundCrc();
    BackgroundCrc(const BackgroundCrc&) = delete;
    BackgroundCrc& operator=(const BackgroundCrc&) = delete;

    // Whether this machine has a processor to spare for the sums.
    static bool Worthwhile();

    // Starts the CRC-32 of data[0, n) continued from `crc`. The bytes must stay as they are
    // until Wait returns; each Start is followed by one Wait before the next.
    void Start(const void* data, std::size_t n, std::uint32_t crc);
    // The sum last started, once every piece of it is done.
    std::uint32_t Wait();

  private:
    struct Block {
        std::uint32_t number = 0;  // which Start it came from
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        std::size_t pieces = 0;
    };
    // Takes and sums pieces of `block` until none is left to take.
    void SumPieces(const Block& block);
    void Loop();

    std::thread m_thread;  // not joinable: no thread
    Block m_block;
    std::uint32_t m_from = 0;
    std::vector<std::uint32_t> m_sums;  // each piece's own CRC-32, from 0
    // The block's number (high half) and its next piece to take (low half), in one word, so
    // that a thread still holding an earlier block never takes a piece of this one.
    std::atomic<std::uint64_t> m_next{0};
    std::atomic<std::size_t> m_done{0};  // pieces summed

    std::mutex m_mutex;
    std::condition_variable m_wake;      // a block to help with, or the end
    std::condition_variable m_finished;  // the thread summed the block's last piece
    bool m_queued = false;               // the block is not yet seen by the thread
    bool m_stop = false;
};

}  // namespace tavrel
