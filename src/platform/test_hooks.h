// The faults that tests make the platform layer play: a write that fails after so many bytes,
// outputs in named temporaries (as where /proc is missing), a folder's stale temporaries looked
// for again. Each is set by a guard for its scope and is off again when the guard goes; nothing
// outside tests sets them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrel::platform::hooks {

// While it lives, every write through this layer (File::Write, OutputFile::Write, a direct
// output) fails with `code` once `bytes` more bytes have been written.
class ScopedWriteFailure {
  public:
    ScopedWriteFailure(std::int64_t bytes, int code);
    ~ScopedWriteFailure();
    ScopedWriteFailure(const ScopedWriteFailure&) = delete;
    ScopedWriteFailure& operator=(const ScopedWriteFailure&) = delete;
};

// While it lives (and `force` is true), every output is prepared in a named temporary file.
class ScopedNamedTemporaries {
  public:
    explicit ScopedNamedTemporaries(bool force = true);
    ~ScopedNamedTemporaries();
    ScopedNamedTemporaries(const ScopedNamedTemporaries&) = delete;
    ScopedNamedTemporaries& operator=(const ScopedNamedTemporaries&) = delete;
};

// Lets the next output in every folder look for stale temporaries again (a folder made after
// another was removed may have the removed one's identity).
void ForgetCleanedFolders();

}  // namespace tavrel::platform::hooks

namespace tavrel::platform::detail {

// The errno that a write of `size` bytes must fail with under a ScopedWriteFailure, or 0;
// counts the bytes.
int TakeInjectedWriteFailure(std::size_t size);
// Whether a ScopedNamedTemporaries is in force.
bool NamedTemporariesForced();

}  // namespace tavrel::platform::detail
