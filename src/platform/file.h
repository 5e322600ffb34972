// Files on the system's handles: 64-bit sizes, reads and writes of any size, errors that
// carry the system's reason. Nothing here throws.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

// What went wrong with a file, and the system's words for it.
struct FileError {
    std::string path;
    int code = 0;        // errno, or 0 for a reason of our own
    std::string reason;  // "Permission denied", "is a symbolic link", ...

    // "<path>: <reason>"
    std::string Describe() const;
};

FileError ErrorFromErrno(const std::string& path, int code);

// Which file a handle or a name refers to, so that two names of one file compare equal.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Anything that hands out bytes in order: a file, standard input, a test's pieces.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes; 0 at the end. Sets `error` and returns 0 on failure.
    virtual std::size_t Read(void* buffer, std::size_t size, std::optional<FileError>& error) = 0;
};

class File : public ByteSource {
  public:
    File() = default;
    ~File() override;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file for reading; refuses folders. "-" is not special here.
    static std::optional<FileError> OpenRead(const std::string& path, File& file);
    // Opens an existing regular file for reading without ever blocking: anything else (a FIFO,
    // a device, a socket, a folder) is refused with a reason of our own ("is not a regular
    // file", "is a folder") and not opened, or opened without waiting and closed again if it
    // was swapped in after the check. The file read is then an ordinary blocking one.
    static std::optional<FileError> OpenRegular(const std::string& path, File& file);
    // Takes over a descriptor that is already open (standard input).
    static File FromDescriptor(int fd, std::string path, bool owned);

    std::size_t Read(void* buffer, std::size_t size, std::optional<FileError>& error) override;
    // Writes all of it, retrying short writes.
    std::optional<FileError> Write(const void* buffer, std::size_t size);
    std::optional<FileError> Close();

    // The size in bytes, or 0 for something that has none (a pipe).
    std::uint64_t Size() const;
    std::optional<FileIdentity> Identity() const;
    // The file's own permission bits (mode & 0777), as an encoded text states them; nothing
    // when they can't be read.
    std::optional<unsigned> PermissionBits() const;
    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }

  private:
    File(int fd, std::string path, bool owned)
        : m_fd(fd), m_path(std::move(path)), m_owned(owned) {}
    int m_fd = -1;
    std::string m_path;
    bool m_owned = true;
};

// The identity of the file a path names, not following a final symbolic link; nothing when
// there is none.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// The open file as a list of files that a run's outputs must never replace (empty when its
// identity can't be read, as for some pipes).
std::vector<FileIdentity> ProtectedIdentities(const File& file);

// Waits that another process can draw out without end (reading a FIFO or standard input whose
// writer is silent, writing to a reader that stopped reading) end when the process is asked to
// stop. Once EnableStopWake has run, File::Read and every write through this layer wait for
// their descriptor beside a wake-up pipe; after WakeForStop, a read or write that would wait
// on anything but a regular file fails at once with ECANCELED ("Operation canceled"), and
// so does every later one. Regular files are read and written on, so that what a run
// keeps after a stop is still written whole.
void EnableStopWake();
// Async-signal-safe: for the handler of the signal that asks the process to stop.
void WakeForStop();
// Whether a read or write failed because the process was asked to stop while it waited.
bool StoppedWhileWaiting(const FileError& error);

// For tests: make every write through this layer fail with `code` once `bytes` more bytes
// have been written (negative: never). Applies to File::Write and OutputFile::Write.
void InjectWriteFailureForTesting(std::int64_t bytes, int code);

namespace detail {
// Writes all of it to a descriptor, retrying short writes; honours the injected failure.
std::optional<FileError> WriteAll(int fd, const void* data, std::size_t size,
                                  const std::string& path);
}  // namespace detail

}  // namespace tavrel::platform
