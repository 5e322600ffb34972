// The output of a run on its way to an OutputFile: two page-placed buffers (see WriteBuffer)
// and a thread that writes one while the run fills the other, so that the system's copy of
// a block into the file overlaps the work on the next. The file receives the same bytes, in
// the same order, in blocks of the same size as with plain writes.
//
// A single block (a small output) is written by the calling thread and no thread starts.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/file.h"
#include "platform/output_file.h"
#include "platform/write_buffer.h"

namespace tavrel::platform {

class OutputStream {
  public:
    // Room for at least `capacity` bytes between flushes.
    explicit OutputStream(std::size_t capacity);
    ~OutputStream();  // waits for a write under way
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Output goes to `file` from offset 0 on. Only when nothing is under way: at the start,
    // or after Finish or Abandon. `file` is not touched by the stream after those return.
    void Begin(OutputFile& file);

    char* Tail() const { return buffers_[current_].Tail(); }
    std::size_t Room() const { return buffers_[current_].Room(); }
    void Advance(std::size_t count) { buffers_[current_].Advance(count); }

    // Starts writing what was put since the last flush, with one call, and goes on in the
    // other buffer. Returns the error of the write before, if it failed; the stream then
    // holds nothing under way.
    std::optional<FileError> Flush();
    // Writes everything and waits for it; the error of any write that failed.
    std::optional<FileError> Finish();
    // Drops what was not written yet, once nothing is under way.
    void Abandon();

  private:
    std::optional<FileError> WaitIdle();
    void WriteLoop();

    WriteBuffer buffers_[2];
    int current_ = 0;
    OutputFile* file_ = nullptr;

    // Shared with the writing thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;  // a block is handed over and not written yet
    bool stop_ = false;
    const char* block_ = nullptr;
    std::size_t block_size_ = 0;
    std::optional<FileError> error_;
    std::thread thread_;
};

}  // namespace tavrel::platform
