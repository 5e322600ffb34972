#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

namespace tavrel::platform {

namespace {

std::string DirOrDot(const std::string& folder) {
    return folder.empty() ? std::string(".") : folder;
}

// A name for a visible temporary file, used only where unnamed files are not supported.
std::string TemporaryName() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char buf[64];
    std::snprintf(buf, sizeof buf, ".tavrel-%d-%08x-%u.tmp", static_cast<int>(::getpid()), rd(),
                  counter.fetch_add(1));
    return buf;
}

bool UnnamedFilesUnsupported(int code) {
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// Opens an unnamed file in the folder, or failing that a fresh named one (exclusively).
int OpenScratch(int dir_fd, std::string& temp_name, int& error) {
#ifdef O_TMPFILE
    int fd = ::openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (!UnnamedFilesUnsupported(errno)) {
        error = errno;
        return -1;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name = TemporaryName();
        const int named = ::openat(dir_fd, temp_name.c_str(),
                                   O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (named >= 0) return named;
        if (errno != EEXIST) break;
    }
    error = errno;
    temp_name.clear();
    return -1;
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dir_fd_(std::exchange(other.dir_fd_, -1)),
      path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      temp_name_(std::move(other.temp_name_)),
      protect_(other.protect_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = std::exchange(other.fd_, -1);
        dir_fd_ = std::exchange(other.dir_fd_, -1);
        path_ = std::move(other.path_);
        name_ = std::move(other.name_);
        temp_name_ = std::move(other.temp_name_);
        protect_ = other.protect_;
    }
    return *this;
}

std::optional<FileError> OutputFile::CheckTarget() const {
    struct stat st {};
    if (::fstatat(dir_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return ErrorFromErrno(path_, errno);
    }
    if (S_ISLNK(st.st_mode)) return FileError{path_, 0, "is a symbolic link; it was left as it is"};
    if (S_ISDIR(st.st_mode)) return FileError{path_, 0, "is a folder"};
    if (!S_ISREG(st.st_mode))
        return FileError{path_, 0, "is not a regular file; it was left as it is"};
    const FileIdentity target{st.st_dev, st.st_ino};
    if (std::find(protect_.begin(), protect_.end(), target) != protect_.end()) {
        return FileError{path_, 0, "is the file being read; it would be overwritten"};
    }
    return std::nullopt;
}

std::optional<FileError> OutputFile::Create(const std::string& folder, const std::string& name,
                                            std::span<const FileIdentity> protect,
                                            OutputFile& out) {
    out.Discard();
    out.path_ = JoinPath(folder, name);
    out.name_ = name;
    out.protect_ = protect;
    out.dir_fd_ = ::open(DirOrDot(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (out.dir_fd_ < 0) {
        FileError error = ErrorFromErrno(out.path_, errno);
        out.Discard();
        return error;
    }
    if (auto refused = out.CheckTarget()) {
        out.Discard();
        return refused;
    }
    int error = 0;
    out.fd_ = OpenScratch(out.dir_fd_, out.temp_name_, error);
    if (out.fd_ < 0) {
        out.Discard();
        return ErrorFromErrno(JoinPath(folder, name), error);
    }
    return std::nullopt;
}

std::optional<FileError> OutputFile::Write(const void* data, std::size_t size) {
    return detail::WriteAll(fd_, data, size, path_);
}

std::optional<FileError> OutputFile::Commit() {
    auto fail = [this](FileError error) {
        Discard();
        return std::optional<FileError>(std::move(error));
    };
    if (auto refused = CheckTarget()) return fail(*refused);
    if (temp_name_.empty()) {
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        // A free name takes the unnamed file in one step, so no moment exists at which a
        // killed process would leave anything but the finished file.
        if (::linkat(AT_FDCWD, proc.c_str(), dir_fd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
                const FileError error = ErrorFromErrno(path_, errno);
                ::unlinkat(dir_fd_, name_.c_str(), 0);
                return fail(error);
            }
            ::close(std::exchange(dir_fd_, -1));
            return std::nullopt;
        }
        if (errno != EEXIST) return fail(ErrorFromErrno(path_, errno));
        // The name is taken by a regular file (CheckTarget refused anything else): link the
        // unnamed file under a fresh temporary name, then move it over the target. A rename
        // replaces the name in one step and never follows a link at the target.
        std::string temp;
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temp = TemporaryName();
            linked = ::linkat(AT_FDCWD, proc.c_str(), dir_fd_, temp.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) return fail(ErrorFromErrno(path_, errno));
        temp_name_ = temp;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
        return fail(ErrorFromErrno(path_, errno));
    if (::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
        return fail(ErrorFromErrno(path_, errno));
    }
    temp_name_.clear();
    ::close(std::exchange(dir_fd_, -1));
    return std::nullopt;
}

void OutputFile::Discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (dir_fd_ >= 0) {
        if (!temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
        ::close(std::exchange(dir_fd_, -1));
    }
    temp_name_.clear();
}

std::optional<FileError> CreateScratchFile(const std::string& folder, File& out) {
    const std::string shown = JoinPath(folder, "(temporary file)");
    const int dir_fd = ::open(DirOrDot(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return ErrorFromErrno(DirOrDot(folder), errno);
    std::string temp_name;
    int error = 0;
    const int fd = OpenScratch(dir_fd, temp_name, error);
    if (fd >= 0 && !temp_name.empty()) ::unlinkat(dir_fd, temp_name.c_str(), 0);
    ::close(dir_fd);
    if (fd < 0) return ErrorFromErrno(DirOrDot(folder), error);
    out = File::FromDescriptor(fd, shown, true);
    return std::nullopt;
}

}  // namespace tavrel::platform
