#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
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

// What tells this host apart from others that may share a folder (over the network): its name
// and its machine identity, read from files of its own, so that a run without /proc tags its
// temporaries as a run with /proc does. Whether their owner is alive is told by its locks (see
// RemoveStaleTemporaries), which hold across PID namespaces on one host; a temporary of
// another host is never judged at all.
std::string HostTag() {
    static const std::string tag = [] {
        std::string seed;
        char host[HOST_NAME_MAX + 1] = {};
        if (::gethostname(host, sizeof host - 1) == 0) seed = host;
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            std::ifstream file(path);
            std::string id;
            if (file >> id) {
                seed += "\n" + id;
                break;
            }
        }
        std::uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : seed) hash = (hash ^ c) * 1099511628211ull;
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return std::string(text);
    }();
    return tag;
}

constexpr std::string_view kTempPrefix = ".tavrel-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kAnchorEnd = "-anchor.tmp";

// What sets this process's temporaries apart from those of any other process with its number.
const std::string& ProcessToken() {
    static const std::string token = [] {
        std::random_device rd;
        char text[24];
        std::snprintf(text, sizeof text, "%08x%08x", rd(), rd());
        return std::string(text);
    }();
    return token;
}

// ".tavrel-TAG-PID-TOKEN": the start of every temporary name of one process.
std::string OwnerPrefix(pid_t pid, const std::string& token) {
    return std::string(kTempPrefix) + HostTag() + "-" + std::to_string(pid) + "-" + token;
}

// A name for a visible temporary file: ".tavrel-TAG-PID-TOKEN-COUNT.tmp".
std::string TemporaryNameOf(pid_t pid, const std::string& token) {
    static std::atomic<unsigned> counter{0};
    return OwnerPrefix(pid, token) + "-" + std::to_string(counter.fetch_add(1)) +
           std::string(kTempSuffix);
}

std::string TemporaryName() {
    return TemporaryNameOf(::getpid(), ProcessToken());
}

// The owner's prefix of a temporary name of ours made on this host, or "" (any other name).
std::string_view OwnerOf(std::string_view name) {
    const std::string start = std::string(kTempPrefix) + HostTag() + "-";
    if (name.size() <= start.size() + kTempSuffix.size() || name.substr(0, start.size()) != start ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) {
        return {};
    }
    // Then the process number, its token, and a count or "anchor".
    std::size_t at = start.size();
    const std::size_t digits = name.find_first_not_of("0123456789", at);
    if (digits == at || digits == std::string_view::npos || name[digits] != '-') return {};
    const std::size_t token_end = name.find('-', digits + 1);
    if (token_end == std::string_view::npos || token_end == digits + 1) return {};
    return name.substr(0, token_end);
}

// The anchor of an owner: a file each process holds locked in a folder while it has outputs
// parked there (parked outputs hold no handle, so no lock of their own).
std::string AnchorName(std::string_view owner) {
    return std::string(owner) + std::string(kAnchorEnd);
}

// Whether the file `name` in the folder is locked by a live process: opened and tried; the
// handle is kept (locked by us) in `held` when it was free. True when it can't be told.
bool LockedByAnother(int dir_fd, const std::string& name, int& held) {
    held = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0) return errno != ENOENT;
    if (::flock(held, LOCK_EX | LOCK_NB) == 0) return false;
    ::close(std::exchange(held, -1));
    return true;
}

// The folders whose stale temporaries this process has removed already.
std::mutex g_cleaned_mutex;
std::set<std::pair<dev_t, ino_t>> g_cleaned;

// Removes the temporaries of ours in the folder that a process left when it was killed; once
// per folder and process, at its first output there (a folder's later outputs, such as the
// many parts of one encode, cost no further listing).
//
// Only what is proven stale goes: a temporary named on this host, a regular file of this user,
// that no process holds locked, and whose owner holds no anchor in the folder. Every process
// holds a lock on each temporary it has open, and its anchor while it has outputs parked, from
// before the name appears until after it is gone; a process that dies lets go of both. Locks
// hold across PID namespaces, so a run in a container never takes a live run's file for a
// dead one's, whatever the process numbers; where a file system keeps no locks, nothing is
// removed.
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
        const std::string name = entry->d_name;
        const std::string_view owner = OwnerOf(name);
        if (owner.empty()) continue;
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
        int held = -1;
        if (LockedByAnother(dir_fd, name, held) || held < 0) continue;
        struct stat opened {};
        bool stale = ::fstat(held, &opened) == 0 && opened.st_dev == st.st_dev &&
                     opened.st_ino == st.st_ino && S_ISREG(opened.st_mode);
        const std::string anchor = AnchorName(owner);
        if (stale && name != anchor) {
            int anchor_held = -1;
            stale = !LockedByAnother(dir_fd, anchor, anchor_held);
            if (anchor_held >= 0) ::close(anchor_held);
        }
        // Removed while locked, and only if the name is still the file that was judged.
        if (stale && ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            st.st_dev == opened.st_dev && st.st_ino == opened.st_ino) {
            ::unlinkat(dir_fd, name.c_str(), 0);
        }
        ::close(held);
    }
    ::closedir(dir);
}

// Locks a temporary this process has just made, as its owner. False when the name no longer
// leads to it (a run that judged it in the moment before took it for stale): the caller makes
// another. Where the file system keeps no locks, it stays unlocked, and so is never judged
// stale either.
bool LockOwnTemporary(int dir_fd, const std::string& name, int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return true;
    }
    struct stat own {
    }, named{};
    return ::fstat(fd, &own) == 0 &&
           ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}

// The anchors this process holds: one per folder with parked outputs, with the count of them.
struct Anchor {
    int dir_fd = -1;
    int fd = -1;
    std::string name;
    int parked = 0;
};
std::mutex g_anchor_mutex;
std::map<std::pair<dev_t, ino_t>, Anchor> g_anchors;

// Holds this process's anchor in the folder (made and locked at the first parked output).
bool AcquireAnchor(int dir_fd, const FileIdentity& folder) {
    const std::lock_guard<std::mutex> lock(g_anchor_mutex);
    Anchor& anchor = g_anchors[{folder.device, folder.inode}];
    if (anchor.parked > 0) {
        ++anchor.parked;
        return true;
    }
    const std::string name = AnchorName(OwnerPrefix(::getpid(), ProcessToken()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::openat(dir_fd, name.c_str(),
                                O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) break;
        if (!LockOwnTemporary(dir_fd, name, fd)) {
            ::close(fd);
            continue;
        }
        anchor = Anchor{::openat(dir_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC), fd, name, 1};
        return true;
    }
    g_anchors.erase({folder.device, folder.inode});
    return false;
}

// Lets go of one parked output's hold on the anchor; the last one removes it.
void ReleaseAnchor(const FileIdentity& folder) {
    const std::lock_guard<std::mutex> lock(g_anchor_mutex);
    const auto found = g_anchors.find({folder.device, folder.inode});
    if (found == g_anchors.end() || --found->second.parked > 0) return;
    Anchor& anchor = found->second;
    if (anchor.dir_fd >= 0) {
        ::unlinkat(anchor.dir_fd, anchor.name.c_str(), 0);
        ::close(anchor.dir_fd);
    }
    ::close(anchor.fd);
    g_anchors.erase(found);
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
        if (fd >= 0) {
            // Locked before it can have any name, for as long as it is open.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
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
        if (named >= 0) {
            if (LockOwnTemporary(dir_fd, temp_name, named)) return named;
            ::close(named);
            continue;
        }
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

std::string detail::TemporaryName(pid_t pid, const std::string& token) {
    return TemporaryNameOf(pid, token);
}

std::string detail::AnchorNameFor(const std::string& temporary) {
    return AnchorName(OwnerOf(temporary));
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
    // The temporary name stays locked until it is gone: a second handle holds the lock while
    // the first is closed (which reports a write that failed late).
    const int hold = m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    const auto let_go = [hold] {
        if (hold >= 0) ::close(hold);
    };
    if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR) {
        const int code = errno;
        let_go();
        return fail(ErrorFromErrno(m_path, code));
    }
    if (::renameat(m_dirFd, m_tempName.c_str(), m_dirFd, m_name.c_str()) != 0) {
        const int code = errno;
        let_go();
        return fail(ErrorFromErrno(m_path, code));
    }
    m_tempName.clear();
    let_go();
    Discard();
    return std::nullopt;
}

std::optional<FileError> OutputFile::CommitIncomplete(std::string& committed_path) {
    // Beside a taken name, under a name made from it; numbered past the first.
    return CommitUnderFreeName(
        [](const std::string& name, int number) {
            if (number == 0) return name;
            if (number == 1) return name + ".incomplete";
            return name + ".incomplete." + std::to_string(number - 1);
        },
        committed_path);
}

std::optional<FileError> OutputFile::CommitUnderFreeName(std::string (*name_for)(const std::string&,
                                                                                 int),
                                                         std::string& committed_path) {
    if (auto error = Unpark()) {
        Discard();
        return error;
    }
    constexpr int kMostNames = 10001;
    for (int number = 0; number < kMostNames; ++number) {
        const std::string name = name_for(m_name, number);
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
    // Without a handle the temporary holds no lock of its own: the process's anchor in the
    // folder tells that its owner lives. Where no anchor can be made, the output keeps its
    // handle instead.
    m_folderIdentity = FileIdentity{st.st_dev, st.st_ino};
    if (!m_anchored) {
        if (!AcquireAnchor(m_dirFd, m_folderIdentity)) return std::nullopt;
        m_anchored = true;
    }
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR)
        return fail(ErrorFromErrno(m_path, errno));
    ::close(std::exchange(m_dirFd, -1));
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

std::string NumberedName(const std::string& name, int number) {
    const std::size_t leading = name.find_first_not_of('.');
    std::size_t dot = name.find_last_of('.');
    if (leading == std::string::npos || dot == std::string::npos || dot <= leading)
        dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
}

std::optional<FileError> OutputFile::CommitNumbered(std::string& committed_path) {
    return CommitUnderFreeName(
        [](const std::string& name, int number) { return NumberedName(name, number + 1); },
        committed_path);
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
    if (m_anchored) ReleaseAnchor(m_folderIdentity);
    m_anchored = false;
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
