// Files on the system's handles: 64-bit sizes, reads and writes of any size, errors that
// carry the system's reason. Nothing here throws.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tavrel::platform {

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
    // Reads up to `size` bytes; 0 at the end.
    virtual Result<std::size_t> Read(void* buffer, std::size_t size) = 0;

    // A regular file's path and the bytes left in it from where it stands, so that a reader can
    // tell a file cut short while it was read from one read to its end; nothing for a source
    // whose length is not known beforehand (a pipe, a device, bytes in memory).
    struct Extent {
        std::string path;
        std::uint64_t bytes_left = 0;
    };
    virtual std::optional<Extent> RegularExtent() const { return std::nullopt; }
};

// What a file is wanted for, which decides the kinds of file that serve.
enum class FileUse {
    kInput,         // read: a regular file
    kOutput,        // replaced by an output: a regular file; a link is never followed
    kDirectOutput,  // written straight through (the user's -o): a regular file, a FIFO, a device
};

// Whether a file of `mode` (as lstat or fstat gives it) at `path` serves for `use`; the refusal
// says by its kind why not ("is a folder", "is a symbolic link; it was left as it is", ...).
Result<void> CheckKind(const std::string& path, mode_t mode, FileUse use);

class File : public ByteSource {
  public:
    File() = default;
    ~File() override;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file for reading; refuses folders. "-" is not special here.
    static Result<File> OpenRead(const std::string& path);
    // Opens an existing regular file for reading without ever blocking: anything else (a FIFO,
    // a device, a socket, a folder) is refused with a reason of our own ("is not a regular
    // file", "is a folder") and not opened, or opened without waiting and closed again if it
    // was swapped in after the check. The file read is then an ordinary blocking one.
    static Result<File> OpenRegular(const std::string& path);
    // Opens `path` to be written straight through when it is a FIFO or a character device (a
    // FIFO's open waits for its reader); nothing when it names no file or a regular file,
    // which an output file of its name replaces. Any other kind is refused (see CheckKind).
    static Result<std::optional<File>> OpenDirectOutput(const std::string& path);
    // Standard input and standard output, shown as `shown`; closing the File leaves them open.
    static File StandardInput(std::string shown);
    static File StandardOutput(std::string shown);

    Result<std::size_t> Read(void* buffer, std::size_t size) override;
    // Reads up to `size` bytes from `offset` of a regular file, without moving where Read
    // stands; fewer only at the file's end.
    Result<std::size_t> ReadAt(void* buffer, std::size_t size, std::uint64_t offset);
    std::optional<Extent> RegularExtent() const override;
    // Writes all of it, retrying short writes.
    Result<void> Write(const void* buffer, std::size_t size);
    Result<void> Close();
    // Moves the reading of a regular file to `offset` bytes from its start.
    Result<void> SeekTo(std::uint64_t offset);

    // Whether the handle is on a regular file (not a pipe, a device, a socket).
    bool IsRegular() const;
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

// The identity of the file a path names, following a symbolic link as opening it does; nothing
// when there is none.
std::optional<FileIdentity> IdentityOfTarget(const std::string& path);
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

// Whether `path` names a regular file (following a symbolic link, as opening it does).
bool IsRegularPath(const std::string& path);
// The size of the regular file `path` names (following a symbolic link); nothing for any
// other kind of file, or none.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);
// Whether outputs may be made up beside `path`: it names a regular file that lives in a folder
// of the user's (not /proc or /sys, nor a system's name under /dev for a file that lives
// elsewhere, as /dev/stdin is).
bool HasFolderOfItsOwn(const std::string& path);
// Whether `path` names a folder (following a symbolic link).
bool IsFolderPath(const std::string& path);
// The names of the entries of the folder `path` ("." and ".." left out), in byte order.
Result<std::vector<std::string>> FolderEntries(const std::string& path);

namespace detail {
// Writes all of it to a descriptor, retrying short writes; honours the failure a test injects
// (see test_hooks.h).
Result<void> WriteAll(int fd, const void* data, std::size_t size, const std::string& path);
}  // namespace detail

}  // namespace tavrel::platform
