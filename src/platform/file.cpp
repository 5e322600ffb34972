#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/paths.h"
#include "platform/test_hooks.h"

namespace tavrel::platform {

namespace {

// Whether `folder` (resolved) is `root` or lies under it.
bool IsUnder(const std::string& folder, const std::string& root) {
    return folder == root || folder.rfind(root + "/", 0) == 0;
}

// The wake-up pipe's ends, once made (-1 before).
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};

// Waits until `fd` is ready for `events`. False when the stop was asked for and `fd` is not a
// regular file (which never makes anyone wait); the read or write must then not be started.
bool ReadyUnlessStopped(int fd, short events) {
    const int wake = g_wake_read.load();
    if (wake < 0) return true;
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return true;  // the read or write itself reports what is wrong
        }
        if ((fds[1].revents & POLLIN) == 0) return true;
        struct stat st {};
        return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
}
}  // namespace

void EnableStopWake() {
    if (g_wake_read.load() >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_wake_write = ends[1];
    g_wake_read = ends[0];
}

void WakeForStop() {
    const int saved = errno;
    const int wake = g_wake_write.load();
    const char byte = 1;
    if (wake >= 0) (void)!::write(wake, &byte, 1);  // the pipe stays readable from now on
    errno = saved;
}

bool StoppedWhileWaiting(const FileError& error) {
    return error.code == ECANCELED;
}

Result<void> detail::WriteAll(int fd, const void* data, std::size_t size, const std::string& path) {
    if (const int injected = detail::TakeInjectedWriteFailure(size))
        return ErrorFromErrno(path, injected);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A write cut short by the stop's signal comes back here, and goes no further.
        if (!ReadyUnlessStopped(fd, POLLOUT)) return ErrorFromErrno(path, ECANCELED);
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(path, errno);
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return {};
}

File::~File() {
    if (m_fd >= 0 && m_owned) ::close(m_fd);
}

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_owned(other.m_owned) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0 && m_owned) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_owned = other.m_owned;
    }
    return *this;
}

Result<void> CheckKind(const std::string& path, mode_t mode, FileUse use) {
    if (S_ISREG(mode)) return {};
    if (use != FileUse::kInput && S_ISLNK(mode))
        return FileError{path, 0, "is a symbolic link; it was left as it is"};
    if (S_ISDIR(mode)) return FileError{path, 0, "is a folder"};
    switch (use) {
        case FileUse::kInput:
            return FileError{path, 0, "is not a regular file"};
        case FileUse::kOutput:
            return FileError{path, 0, "is not a regular file; it was left as it is"};
        case FileUse::kDirectOutput:
            if (S_ISFIFO(mode) || S_ISCHR(mode)) return {};
            return FileError{path, 0, "is not a regular file, a FIFO or a device"};
    }
    return {};
}

Result<File> File::OpenRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ErrorFromErrno(path, EISDIR);
    }
    return File(fd, path, true);
}

Result<File> File::OpenRegular(const std::string& path) {
    // Judged before opening, so that a device is never opened at all; judged again on the
    // open handle, which is what is read.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrorFromErrno(path, errno);
    if (auto kind = CheckKind(path, st.st_mode, FileUse::kInput); !kind) return kind.Error();
    File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), path, true);
    if (file.m_fd < 0) return ErrorFromErrno(path, errno);
    if (::fstat(file.m_fd, &st) != 0) return ErrorFromErrno(path, errno);
    if (auto kind = CheckKind(path, st.st_mode, FileUse::kInput); !kind) return kind.Error();
    const int flags = ::fcntl(file.m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return ErrorFromErrno(path, errno);
    return file;
}

Result<std::optional<File>> File::OpenDirectOutput(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::optional<File>();  // a new file, made as outputs are
        return ErrorFromErrno(path, errno);
    }
    if (S_ISREG(st.st_mode)) return std::optional<File>();
    if (auto kind = CheckKind(path, st.st_mode, FileUse::kDirectOutput); !kind) return kind.Error();
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(path, errno);
    return std::optional<File>(File(fd, path, true));
}

File File::StandardInput(std::string shown) {
    return File(STDIN_FILENO, std::move(shown), false);
}

File File::StandardOutput(std::string shown) {
    return File(STDOUT_FILENO, std::move(shown), false);
}

Result<std::size_t> File::Read(void* buffer, std::size_t size) {
    for (;;) {
        if (!ReadyUnlessStopped(m_fd, POLLIN)) return ErrorFromErrno(m_path, ECANCELED);
        const ssize_t got = ::read(m_fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return ErrorFromErrno(m_path, errno);
    }
}

Result<std::size_t> File::ReadAt(void* buffer, std::size_t size, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_fd, static_cast<char*>(buffer) + got, size - got,
                                  static_cast<off_t>(offset + got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(m_path, errno);
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

Result<void> File::SeekTo(std::uint64_t offset) {
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return ErrorFromErrno(m_path, errno);
    return {};
}

Result<void> File::Write(const void* buffer, std::size_t size) {
    return detail::WriteAll(m_fd, buffer, size, m_path);
}

Result<void> File::Close() {
    if (m_fd < 0) return {};
    const int fd = std::exchange(m_fd, -1);
    if (m_owned && ::close(fd) != 0 && errno != EINTR) return ErrorFromErrno(m_path, errno);
    return {};
}

bool File::IsRegular() const {
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::uint64_t File::Size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<ByteSource::Extent> File::RegularExtent() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const auto pos = static_cast<std::uint64_t>(at);
    return Extent{m_path, size > pos ? size - pos : 0};
}

std::optional<FileIdentity> File::Identity() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<unsigned> File::PermissionBits() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 0777);
}

std::vector<FileIdentity> ProtectedIdentities(const File& file) {
    std::vector<FileIdentity> list;
    if (auto identity = file.Identity()) list.push_back(*identity);
    return list;
}

bool IsRegularPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// Whether outputs may be made up beside `path`: it names a regular file that lives in its
// folder, and that folder is the user's. /dev/stdin, /dev/fd/0 and /proc/self/fd/0 are the
// system's names for a file that lives elsewhere, or nowhere (a pipe); /proc and /sys hold
// nothing of the user's. A regular file in a folder under /dev (/dev/shm) is the user's own,
// beside which its outputs go.
bool HasFolderOfItsOwn(const std::string& path) {
    if (!IsRegularPath(path)) return false;
    const std::string folder_named = FolderOf(path);
    char* resolved = ::realpath(folder_named.empty() ? "." : folder_named.c_str(), nullptr);
    if (!resolved) return false;
    const std::string folder = resolved;
    std::free(resolved);
    if (IsUnder(folder, "/proc") || IsUnder(folder, "/sys")) return false;
    // Under /dev, only an entry that is itself the regular file: a link there is a name of
    // the system's.
    struct stat st {};
    return !IsUnder(folder, "/dev") || (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

bool IsFolderPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::vector<std::string>> FolderEntries(const std::string& path) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return ErrorFromErrno(path, errno);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int failed = errno;
    ::closedir(folder);
    if (failed != 0) return ErrorFromErrno(path, failed);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<FileIdentity> IdentityOfTarget(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace tavrel::platform
