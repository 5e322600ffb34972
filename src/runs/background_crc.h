// A CRC-32 summed on a thread of its own, so that a run can sum a block of its output while it
// writes that block. One sum at a time: Start hands it over, Wait takes its result. Where the
// machine has one processor, or no thread can be started, Start sums at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tavrel {

class BackgroundCrc {
  public:
    // `threaded` false: every sum is done in Start, on the caller's thread.
    explicit BackgroundCrc(bool threaded);
    ~BackgroundCrc();
    BackgroundCrc(const BackgroundCrc&) = delete;
    BackgroundCrc& operator=(const BackgroundCrc&) = delete;

    // Whether this machine has a processor to spare for the sums.
    static bool Worthwhile();

    // Starts the CRC-32 of data[0, n) continued from `crc`. The bytes must stay as they are
    // until Wait returns; each Start is followed by one Wait before the next.
    void Start(const void* data, std::size_t n, std::uint32_t crc);
    // The sum last started, once it is done.
    std::uint32_t Wait();

  private:
    void Loop();

    std::thread m_thread;  // not joinable: the sums are done in Start
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a sum to do, or the end
    std::condition_variable m_done;  // the sum is done
    const void* m_data = nullptr;
    std::size_t m_size = 0;
    std::uint32_t m_crc = 0;  // the sum to continue, and then its result
    bool m_queued = false;    // a sum waits for the thread
    bool m_stop = false;
};

}  // namespace tavrel
