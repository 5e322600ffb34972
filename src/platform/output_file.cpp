#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace tavrel::platform {

namespace {

std::atomic<bool> g_force_named{false};

std::string DirOrDot(const std::string& folder) {
    return folder.empty() ? std::string(".") : folder;
}

// What tells this machine and PID namespace apart from others that may share a folder (over
// the network, or bound into a container): a process number in a temporary's name is judged
// only where it was given out.
std::string MachineTag() {
    static const std::string tag = [] {
        std::string seed;
        char host[HOST_NAME_MAX + 1] = {};
        if (::gethostname(host, sizeof host - 1) == 0) seed = host;
        char ns[64] = {};
        const ssize_t got = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
        if (got > 0) seed += "/" + std::string(ns, static_cast<std::size_t>(got));
        std::uint32_t hash = 2166136261u;
        for (unsigned char c : seed) hash = (hash ^ c) * 16777619u;
        char text[16];
        std::snprintf(text, sizeof text, "%08x", hash);
        return std::string(text);
    }();
    return tag;
}

constexpr std::string_view kTempPrefix = ".tavrel-";
constexpr std::string_view kTempSuffix = ".tmp";

// A name for a visible temporary file: ".tavrel-TAG-PID-RANDOM-COUNT.tmp".
std::string TemporaryNameOf(pid_t pid) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char buf[96];
    std::snprintf(buf, sizeof buf, ".tavrel-%s-%d-%08x-%u.tmp", MachineTag().c_str(),
                  static_cast<int>(pid), rd(), counter.fetch_add(1));
    return buf;
}

std::string TemporaryName() {
    return TemporaryNameOf(::getpid());
}

// The process number of a temporary name of ours made on this machine, or 0.
pid_t OwnTemporaryPid(std::string_view name) {
    if (name.size() <= kTempPrefix.size() + kTempSuffix.size() ||
        name.substr(0, kTempPrefix.size()) != kTempPrefix ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) {
        return 0;
    }
    name.remove_prefix(kTempPrefix.size());
    const std::string tag = MachineTag();
    if (name.substr(0, tag.size()) != tag || name.size() <= tag.size() || name[tag.size()] != '-') {
        return 0;
    }
    name.remove_prefix(tag.size() + 1);
    long pid = 0;
    std::size_t digits = 0;
    for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9'; ++digits) {
        pid = pid * 10 + (name[digits] - '0');
        if (pid > INT_MAX) return 0;
    }
    if (digits == 0 || digits == name.size() || name[digits] != '-' || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The folders whose stale temporaries this process has removed already.
std::mutex g_cleaned_mutex;
std::set<std::pair<dev_t, ino_t>> g_cleaned;

// Removes the temporaries of ours in the folder that a process left when it was killed; once
// per folder and process, at its first output there (a folder's later outputs, such as the
// many parts of one encode, cost no further listing).
void RemoveStaleTemporaries(int dir_fd) {
    struct stat dir_st {};
    if (::fstat(dir_fd, &dir_st) != 0) return;
    {
        const std::lock_guard<std::mutex> lock(g_cleaned_mutex);
        if (!g_cleaned.insert({dir_st.st_dev, dir_st.st_ino}).second) return;
    }
    // A handle of its own, so that reading the entries moves no shared position.
    const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* dir = ::fdopendir(list_fd);
    if (!dir) {
        ::close(list_fd);
        return;
    }
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = OwnTemporaryPid(entry->d_name);
        if (pid == 0 || !ProcessIsGone(pid)) continue;
        struct stat st {};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
        ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Whether an unnamed file can be given a name through /proc/self/fd: asked once, of the
// first folder handle met.
bool ProcLinksWork(int dir_fd) {
    static const bool works = [dir_fd] {
        struct stat own {
        }, seen{};
        const std::string proc = "/proc/self/fd/" + std::to_string(dir_fd);
        return ::fstat(dir_fd, &own) == 0 && ::stat(proc.c_str(), &seen) == 0 &&
               own.st_dev == seen.st_dev && own.st_ino == seen.st_ino;
    }();
    return works;
}

bool UnnamedFilesUnsupported(int code) {
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// Opens an unnamed file in the folder, or failing that a fresh named one (exclusively). An
// unnamed file is used only where it can later be given a name, if `linkable`. Both start
// readable and writable by the owner alone.
int OpenScratch(int dir_fd, bool linkable, std::string& temp_name, int& error) {
#ifdef O_TMPFILE
    if (!linkable || (!g_force_named.load() && ProcLinksWork(dir_fd))) {
        const int fd = ::openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (!UnnamedFilesUnsupported(errno)) {
            error = errno;
            return -1;
        }
    }
#else
    (void)linkable;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name = TemporaryName();
        const int named = ::openat(dir_fd, temp_name.c_str(),
                                   O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (named >= 0) return named;
        if (errno != EEXIST) break;
    }
    error = errno;
    temp_name.clear();
    return -1;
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

mode_t ProcessUmask() {
    static const mode_t mask = [] {
        // /proc tells it without changing it; elsewhere it is read by setting it, and then
        // briefly to the strictest value, so that a file another thread creates meanwhile is
        // never more open than meant.
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            if (key == "Umask:") {
                std::string value;
                status >> value;
                return static_cast<mode_t>(std::strtoul(value.c_str(), nullptr, 8) & 0777);
            }
            status.ignore(1 << 16, '\n');
        }
        const mode_t old = ::umask(0777);
        ::umask(old);
        return static_cast<mode_t>(old & 0777);
    }();
    return mask;
}

void ForceNamedTemporariesForTesting(bool force) {
    g_force_named = force;
}

void ForgetCleanedFoldersForTesting() {
    const std::lock_guard<std::mutex> lock(g_cleaned_mutex);
    g_cleaned.clear();
}

std::string detail::TemporaryName(pid_t pid) {
    return TemporaryNameOf(pid);
}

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
      m_folderIdentity(other.m_folderIdentity) {}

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
    }
    return *this;
}

std::optional<FileError> OutputFile::CheckTarget() const {
    struct stat st {};
    if (::fstatat(m_dirFd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return ErrorFromErrno(m_path, errno);
    }
    if (S_ISLNK(st.st_mode))
        return FileError{m_path, 0, "is a symbolic link; it was left as it is"};
    if (S_ISDIR(st.st_mode)) return FileError{m_path, 0, "is a folder"};
    if (!S_ISREG(st.st_mode))
        return FileError{m_path, 0, "is not a regular file; it was left as it is"};
    const FileIdentity target{st.st_dev, st.st_ino};
    if (std::find(m_protect.begin(), m_protect.end(), target) != m_protect.end()) {
        return FileError{m_path, 0, "it is the file being read and would be overwritten"};
    }
    // A file the user may not write is not replaced, though the folder would allow it.
    if (::faccessat(m_dirFd, m_name.c_str(), W_OK, AT_EACCESS) != 0 && RefusedAccess(errno))
        return ErrorFromErrno(m_path, errno);
    return std::nullopt;
}

std::optional<FileError> OutputFile::Create(const std::string& folder, const std::string& name,
                                            std::span<const FileIdentity> protect, OutputFile& out,
                                            unsigned mode) {
    out.Discard();
    out.m_path = JoinPath(folder, name);
    out.m_folder = folder;
    out.m_name = name;
    out.m_protect = protect;
    out.m_dirFd = OpenFolder(folder);
    if (out.m_dirFd < 0) {
        FileError error = ErrorFromErrno(out.m_path, errno);
        out.Discard();
        return error;
    }
    if (auto refused = out.CheckTarget()) {
        out.Discard();
        return refused;
    }
    RemoveStaleTemporaries(out.m_dirFd);
    int error = 0;
    out.m_fd = OpenScratch(out.m_dirFd, true, out.m_tempName, error);
    if (out.m_fd < 0) {
        out.Discard();
        return NewFileError(folder, out.m_path, error);
    }
    // Set on the open file, so it holds whichever way the file gets its name. A file system
    // that keeps no modes refuses or ignores it; the file then has what it was made with.
    const mode_t bits = static_cast<mode_t>(mode & 0777) & ~ProcessUmask();
    if (::fchmod(out.m_fd, bits) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
        const FileError failed = ErrorFromErrno(out.m_path, errno);
        out.Discard();
        return failed;
    }
    return std::nullopt;
}

std::optional<FileError> OutputFile::Write(const void* data, std::size_t size) {
    return detail::WriteAll(m_fd, data, size, m_path);
}

// Gives the bytes the name `name` in the folder if nothing has it, in one step. Returns 0 or
// the errno (EEXIST: the name is taken).
int OutputFile::TakeNameIfFree(const std::string& name) {
    if (m_tempName.empty()) {
        const std::string proc = "/proc/self/fd/" + std::to_string(m_fd);
        if (::linkat(AT_FDCWD, proc.c_str(), m_dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        return errno;
    }
    if (::renameat2(m_dirFd, m_tempName.c_str(), m_dirFd, name.c_str(), RENAME_NOREPLACE) == 0) {
        m_tempName.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that can't rename without replacing: a second link, then the temporary
    // name goes.
    if (::linkat(m_dirFd, m_tempName.c_str(), m_dirFd, name.c_str(), 0) != 0) return errno;
    ::unlinkat(m_dirFd, std::exchange(m_tempName, {}).c_str(), 0);
    return 0;
}

// Closes the file once it has the name `linked`; when closing reports an error, the name
// goes again (it was free before).
std::optional<FileError> OutputFile::CloseAfterLink(const std::string& linked) {
    if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR) {
        const FileError error = ErrorFromErrno(m_path, errno);
        ::unlinkat(m_dirFd, linked.c_str(), 0);
        Discard();
        return error;
    }
    Discard();
    return std::nullopt;
}

std::optional<FileError> OutputFile::Commit() {
    auto fail = [this](FileError error) {
        Discard();
        return std::optional<FileError>(std::move(error));
    };
    if (auto error = Unpark()) return fail(*error);
    if (auto refused = CheckTarget()) return fail(*refused);
    if (m_tempName.empty()) {
        // A free name takes the unnamed file in one step, so no moment exists at which a
        // killed process would leave anything but the finished file.
        const int taken = TakeNameIfFree(m_name);
        if (taken == 0) return CloseAfterLink(m_name);
        if (taken != EEXIST) return fail(ErrorFromErrno(m_path, taken));
        // The name is taken by a regular file (CheckTarget refused anything else): link the
        // unnamed file under a fresh temporary name, then move it over the target. A rename
        // replaces the name in one step and never follows a link at the target.
        const std::string proc = "/proc/self/fd/" + std::to_string(m_fd);
        std::string temp;
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temp = TemporaryName();
            linked = ::linkat(AT_FDCWD, proc.c_str(), m_dirFd, temp.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) return fail(ErrorFromErrno(m_path, errno));
        m_tempName = temp;
    }
    if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR)
        return fail(ErrorFromErrno(m_path, errno));
    if (::renameat(m_dirFd, m_tempName.c_str(), m_dirFd, m_name.c_str()) != 0) {
        return fail(ErrorFromErrno(m_path, errno));
    }
    m_tempName.clear();
    Discard();
    return std::nullopt;
}

std::optional<FileError> OutputFile::CommitIncomplete(std::string& committed_path) {
    if (auto error = Unpark()) {
        Discard();
        return error;
    }
    // Beside a taken name, under a name made from it; numbered past the first.
    constexpr int kMostNumbers = 10000;
    for (int number = -1; number < kMostNumbers; ++number) {
        std::string name = m_name;
        if (number >= 0) name += ".incomplete";
        if (number >= 1) name += "." + std::to_string(number);
        const int taken = TakeNameIfFree(name);
        if (taken == EEXIST) continue;
        if (taken != 0) {
            const FileError error = ErrorFromErrno(JoinPath(m_folder, name), taken);
            Discard();
            return error;
        }
        if (auto error = CloseAfterLink(name)) return error;
        committed_path = JoinPath(m_folder, name);
        return std::nullopt;
    }
    const FileError error = ErrorFromErrno(m_path, EEXIST);
    Discard();
    return error;
}

std::optional<FileError> OutputFile::Park() {
    if (m_parked) return std::nullopt;
    auto fail = [this](FileError error) {
        Discard();
        return std::optional<FileError>(std::move(error));
    };
    struct stat st {};
    if (::fstat(m_dirFd, &st) != 0) return fail(ErrorFromErrno(m_path, errno));
    if (m_tempName.empty()) {
        const std::string proc = "/proc/self/fd/" + std::to_string(m_fd);
        std::string temp;
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temp = TemporaryName();
            linked = ::linkat(AT_FDCWD, proc.c_str(), m_dirFd, temp.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) return fail(ErrorFromErrno(m_path, errno));
        m_tempName = temp;
    }
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR)
        return fail(ErrorFromErrno(m_path, errno));
    ::close(std::exchange(m_dirFd, -1));
    m_folderIdentity = FileIdentity{st.st_dev, st.st_ino};
    m_parked = true;
    return std::nullopt;
}

// Opens the folder of a parked output again; refused when its path now leads elsewhere.
std::optional<FileError> OutputFile::Unpark() {
    if (!m_parked) return std::nullopt;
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
    return std::nullopt;
}

void OutputFile::Discard() {
    // A parked temporary goes only from the folder it was made in.
    if (m_parked && Unpark()) m_parked = false;
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    if (m_dirFd >= 0) {
        if (!m_tempName.empty()) ::unlinkat(m_dirFd, m_tempName.c_str(), 0);
        ::close(std::exchange(m_dirFd, -1));
    }
    m_tempName.clear();
}

std::optional<FileError> CreateScratchFile(const std::string& folder, File& out) {
    const std::string shown = JoinPath(folder, "(temporary file)");
    const int dir_fd = OpenFolder(folder);
    if (dir_fd < 0) return ErrorFromErrno(DirOrDot(folder), errno);
    std::string temp_name;
    int error = 0;
    const int fd = OpenScratch(dir_fd, false, temp_name, error);
    if (fd >= 0 && !temp_name.empty()) ::unlinkat(dir_fd, temp_name.c_str(), 0);
    ::close(dir_fd);
    if (fd < 0) return NewFileError(folder, DirOrDot(folder), error);
    out = File::FromDescriptor(fd, shown, true);
    return std::nullopt;
}

}  // namespace tavrel::platform
