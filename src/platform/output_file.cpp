#include "platform/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tavrel::platform {

namespace {

std::string DirOrDot(const std::string& folder) {
    return folder.empty() ? std::string(".") : folder;
}

bool RefusedAccess(int code) {
    return code == EACCES || code == EPERM;
}

// A handle on the folder itself, for the calls that work inside it. Opened by path only, so
// that a folder the user may write and search but not list (a drop box, mode 0300) takes
// outputs as it should.
int OpenFolder(const std::string& folder) {
    return ::open(DirOrDot(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The failure to make a new file in `folder`: where the folder refuses it (its permissions, a
// read-only file system), it names the folder, since no file in it is at fault; otherwise
// the output `path`.
FileError NewFileError(const std::string& folder, const std::string& path, int code) {
    if (RefusedAccess(code) || code == EROFS) return ErrorFromErrno(DirOrDot(folder), code);
    return ErrorFromErrno(path, code);
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_dirFd(std::exchange(other.m_dirFd, -1)),
      m_path(std::move(other.m_path)),
      m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name)),
      m_tempName(std::exchange(other.m_tempName, {})),
      m_protect(other.m_protect),
      m_parked(std::exchange(other.m_parked, false)),
      m_folderIdentity(other.m_folderIdentity),
      m_anchored(std::exchange(other.m_anchored, false)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Discard();
        m_fd = std::exchange(other.m_fd, -1);
        m_dirFd = std::exchange(other.m_dirFd, -1);
        m_path = std::move(other.m_path);
        m_folder = std::move(other.m_folder);
        m_name = std::move(other.m_name);
        m_tempName = std::exchange(other.m_tempName, {});
        m_protect = other.m_protect;
        m_parked = std::exchange(other.m_parked, false);
        m_folderIdentity = other.m_folderIdentity;
        m_anchored = std::exchange(other.m_anchored, false);
    }
    return *this;
}

FileError OutputFile::Fail(FileError error) {
    Discard();
    return error;
}

Result<void> OutputFile::CheckTarget() const {
    struct stat st {};
    if (::fstatat(m_dirFd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return ErrorFromErrno(m_path, errno);
    }
    if (auto kind = CheckKind(m_path, st.st_mode, FileUse::kOutput); !kind) return kind;
    const FileIdentity target{st.st_dev, st.st_ino};
    if (std::find(m_protect.begin(), m_protect.end(), target) != m_protect.end()) {
        return FileError{m_path, 0, "it is the file being read and would be overwritten"};
    }
    // A file the user may not write is not replaced, though the folder would allow it.
    if (::faccessat(m_dirFd, m_name.c_str(), W_OK, AT_EACCESS) != 0 && RefusedAccess(errno))
        return ErrorFromErrno(m_path, errno);
    return {};
}

Result<OutputFile> OutputFile::Create(const std::string& folder, const std::string& name,
                                      std::span<const FileIdentity> protect, unsigned mode) {
    OutputFile out;
    out.m_path = JoinPath(folder, name);
    out.m_folder = folder;
    out.m_name = name;
    out.m_protect = protect;
    out.m_dirFd = OpenFolder(folder);
    if (out.m_dirFd < 0) return ErrorFromErrno(out.m_path, errno);
    if (auto refused = out.CheckTarget(); !refused) return refused.Error();
    RemoveStaleTemporaries(out.m_dirFd);
    auto scratch = OpenScratch(out.m_dirFd, true, out.m_path);
    if (!scratch) return NewFileError(folder, out.m_path, scratch.Error().code);
    out.m_fd = scratch->fd;
    out.m_tempName = std::move(scratch->name);
    // Set on the open file, so it holds whichever way the file gets its name. A file system
    // that keeps no modes refuses or ignores it; the file then has what it was made with.
    if (::fchmod(out.m_fd, static_cast<mode_t>(ModeForNewFile(mode))) != 0 && errno != EPERM &&
        errno != EOPNOTSUPP) {
        return ErrorFromErrno(out.m_path, errno);
    }
    return out;
}

Result<void> OutputFile::Write(const void* data, std::size_t size) {
    return detail::WriteAll(m_fd, data, size, m_path);
}

Result<void> OutputFile::TakeNameIfFree(const std::string& name) {
    const std::string path = JoinPath(m_folder, name);
    if (m_tempName.empty()) {
        const std::string proc = ProcFdPath(m_fd);
        if (::linkat(AT_FDCWD, proc.c_str(), m_dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return {};
        return ErrorFromErrno(path, errno);
    }
    if (::renameat2(m_dirFd, m_tempName.c_str(), m_dirFd, name.c_str(), RENAME_NOREPLACE) == 0) {
        m_tempName.clear();
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) return ErrorFromErrno(path, errno);
    // A file system that can't rename without replacing: a second link, then the temporary
    // name goes.
    if (::linkat(m_dirFd, m_tempName.c_str(), m_dirFd, name.c_str(), 0) != 0)
        return ErrorFromErrno(path, errno);
    ::unlinkat(m_dirFd, std::exchange(m_tempName, {}).c_str(), 0);
    return {};
}

// Closes the file once it has the name `linked`; when closing reports an error, the name
// goes again (it was free before).
Result<void> OutputFile::CloseAfterLink(const std::string& linked) {
    if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR) {
        const FileError error = ErrorFromErrno(m_path, errno);
        ::unlinkat(m_dirFd, linked.c_str(), 0);
        return Fail(error);
    }
    Discard();
    return {};
}

Result<void> OutputFile::Commit() {
    if (auto unparked = Unpark(); !unparked) return Fail(unparked.Error());
    if (auto refused = CheckTarget(); !refused) return Fail(refused.Error());
    if (m_tempName.empty()) {
        // A free name takes the unnamed file in one step, so no moment exists at which a
        // killed process would leave anything but the finished file.
        auto taken = TakeNameIfFree(m_name);
        if (taken) return CloseAfterLink(m_name);
        if (taken.Error().code != EEXIST) return Fail(ErrorFromErrno(m_path, taken.Error().code));
        // The name is taken by a regular file (CheckTarget refused anything else): link the
        // unnamed file under a fresh temporary name, then move it over the target. A rename
        // replaces the name in one step and never follows a link at the target.
        auto temp = LinkUnderTemporaryName(m_fd, m_dirFd, m_path);
        if (!temp) return Fail(temp.Error());
        m_tempName = std::move(*temp);
    }
    // The temporary name stays locked until it is gone: a second handle holds the lock while
    // the first is closed (which reports a write that failed late).
    const int hold = m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    const auto let_go = [hold] {
        if (hold >= 0) ::close(hold);
    };
    if ((m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR) ||
        ::renameat(m_dirFd, m_tempName.c_str(), m_dirFd, m_name.c_str()) != 0) {
        const FileError error = ErrorFromErrno(m_path, errno);
        let_go();
        return Fail(error);
    }
    m_tempName.clear();
    let_go();
    Discard();
    return {};
}

Result<std::string> OutputFile::CommitIncomplete() {
    // Beside a taken name, under a name made from it; numbered past the first.
    return CommitUnderFreeName([](const std::string& name, int number) {
        if (number == 0) return name;
        if (number == 1) return name + ".incomplete";
        return name + ".incomplete." + std::to_string(number - 1);
    });
}

Result<std::string> OutputFile::CommitUnderFreeName(std::string (*name_for)(const std::string&,
                                                                            int)) {
    if (auto unparked = Unpark(); !unparked) return Fail(unparked.Error());
    constexpr int kMostNames = 10001;
    for (int number = 0; number < kMostNames; ++number) {
        const std::string name = name_for(m_name, number);
        auto taken = TakeNameIfFree(name);
        if (!taken && taken.Error().code == EEXIST) continue;
        if (!taken) return Fail(taken.Error());
        if (auto closed = CloseAfterLink(name); !closed) return closed.Error();
        return JoinPath(m_folder, name);
    }
    return Fail(ErrorFromErrno(m_path, EEXIST));
}

Result<void> OutputFile::Park() {
    if (m_parked) return {};
    struct stat st {};
    if (::fstat(m_dirFd, &st) != 0) return Fail(ErrorFromErrno(m_path, errno));
    if (m_tempName.empty()) {
        auto temp = LinkUnderTemporaryName(m_fd, m_dirFd, m_path);
        if (!temp) return Fail(temp.Error());
        m_tempName = std::move(*temp);
    }
    // Without a handle the temporary holds no lock of its own: the process's anchor in the
    // folder tells that its owner lives. Where no anchor can be made, the output keeps its
    // handle instead.
    m_folderIdentity = FileIdentity{st.st_dev, st.st_ino};
    if (!m_anchored) {
        if (!AcquireAnchor(m_dirFd, m_folderIdentity)) return {};
        m_anchored = true;
    }
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR)
        return Fail(ErrorFromErrno(m_path, errno));
    ::close(std::exchange(m_dirFd, -1));
    m_parked = true;
    return {};
}

// Opens the folder of a parked output again; refused when its path now leads elsewhere.
Result<void> OutputFile::Unpark() {
    if (!m_parked) return {};
    m_dirFd = OpenFolder(m_folder);
    if (m_dirFd < 0) return ErrorFromErrno(m_path, errno);
    struct stat st {};
    const bool same =
        ::fstat(m_dirFd, &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == m_folderIdentity;
    if (!same) {
        ::close(std::exchange(m_dirFd, -1));
        return FileError{m_path, 0, "its folder was replaced while the output was written"};
    }
    m_parked = false;
    return {};
}

std::string NumberedName(const std::string& name, int number) {
    const std::size_t leading = name.find_first_not_of('.');
    std::size_t dot = name.find_last_of('.');
    if (leading == std::string::npos || dot == std::string::npos || dot <= leading)
        dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
}

Result<std::string> OutputFile::CommitNumbered() {
    return CommitUnderFreeName(
        [](const std::string& name, int number) { return NumberedName(name, number + 1); });
}

void OutputFile::Discard() {
    // A parked temporary goes only from the folder it was made in.
    if (m_parked && !Unpark()) m_parked = false;
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    if (m_dirFd >= 0) {
        if (!m_tempName.empty()) ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
        ::close(std::exchange(m_dirFd, -1));
    }
    m_tempName.clear();
    if (m_anchored) ReleaseAnchor(m_folderIdentity);
    m_anchored = false;
}

}  // namespace tavrel::platform
