/*
 * Streams a run's output to an OutputFile through two buffers. Flush hands the filled buffer to a
 * writer thread, which starts at the first flush, under mutex_, then switches to the other buffer.
 * WaitIdle waits for the handed block and takes its error. Finish waits, then writes the last
 * buffer on the calling thread. If no thread can be started, Flush writes the block itself.
 */
#include "platform/output_stream.h"

#include <system_error>
#include <utility>

namespace tavrel::platform {

OutputStream::OutputStream(std::size_t capacity)
    : buffers_{WriteBuffer(capacity), WriteBuffer(capacity)} {}

OutputStream::~OutputStream() {
    (void)WaitIdle();
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

void OutputStream::Begin(OutputFile& file) {
    file_ = &file;
    current_ = 0;
    buffers_[0].Restart();
    buffers_[1].Restart();
}

std::optional<FileError> OutputStream::WaitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    // Takes the error out, so each failed write is reported to one caller only.
    return std::exchange(error_, std::nullopt);
}

void OutputStream::WriteLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stop_; });
        // stop_ ends the loop only once no block is pending, so a block already handed over is
        // still written.
        if (!pending_) return;
        const char* block = block_;
        const std::size_t size = block_size_;
        // Unlocked during the write so the caller can fill the other buffer meanwhile.
        lock.unlock();
        auto error = file_->Write(block, size);
        lock.lock();
        error_ = std::move(error);
        pending_ = false;
        changed_.notify_all();
    }
}

std::optional<FileError> OutputStream::Flush() {
    WriteBuffer& full = buffers_[current_];
    if (full.PendingSize() == 0) return std::nullopt;
    // The other buffer is free once its write is done.
    if (auto error = WaitIdle()) return error;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&OutputStream::WriteLoop, this);
        } catch (const std::system_error&) {
            // No thread to be had: write here and now.
            auto error = file_->Write(full.Pending(), full.PendingSize());
            full.Drained();
            return error;
        }
    }
    {
        std::lock_guard lock(mutex_);
        block_ = full.Pending();
        block_size_ = full.PendingSize();
        pending_ = true;
    }
    changed_.notify_all();
    current_ = 1 - current_;
    // The new buffer carries on at the file offset where the handed block ends, keeping each byte
    // at its offset's place within a page.
    buffers_[current_].StartAt(full.EndOffset());
    return std::nullopt;
}

std::optional<FileError> OutputStream::Finish() {
    if (auto error = WaitIdle()) {
        Abandon();
        return error;
    }
    WriteBuffer& last = buffers_[current_];
    std::optional<FileError> error;
    if (last.PendingSize() > 0) error = file_->Write(last.Pending(), last.PendingSize());
    last.Drained();
    return error;
}

void OutputStream::Abandon() {
    (void)WaitIdle();
    current_ = 0;
    buffers_[0].Restart();
    buffers_[1].Restart();
}

}  // namespace tavrel::platform
