#include "platform/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include <string_view>
#include <utility>

#include "platform/test_hooks.h"

namespace tavrel::platform {

namespace {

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

// Whether an unnamed file can be given a name through /proc/self/fd: asked once, of the
// first folder handle met.
bool ProcLinksWork(int dir_fd) {
    static const bool works = [dir_fd] {
        struct stat own {
        }, seen{};
        const std::string proc = ProcFdPath(dir_fd);
        return ::fstat(dir_fd, &own) == 0 && ::stat(proc.c_str(), &seen) == 0 &&
               own.st_dev == seen.st_dev && own.st_ino == seen.st_ino;
    }();
    return works;
}

bool UnnamedFilesUnsupported(int code) {
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

}  // namespace

Result<Scratch> OpenScratch(int dir_fd, bool linkable, const std::string& shown) {
#ifdef O_TMPFILE
    if (!linkable || (!detail::NamedTemporariesForced() && ProcLinksWork(dir_fd))) {
        const int fd = ::openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Locked before it can have any name, for as long as it is open.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return Scratch{fd, {}};
        }
        if (!UnnamedFilesUnsupported(errno)) return ErrorFromErrno(shown, errno);
    }
#else
    (void)linkable;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = NewTemporaryName();
        const int named = ::openat(dir_fd, name.c_str(),
                                   O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (named >= 0) {
            if (LockOwnTemporary(dir_fd, name, named)) return Scratch{named, std::move(name)};
            ::close(named);
            continue;
        }
        if (errno != EEXIST) break;
    }
    return ErrorFromErrno(shown, errno);
}

Result<std::string> LinkUnderTemporaryName(int fd, int dir_fd, const std::string& shown) {
    const std::string proc = ProcFdPath(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = NewTemporaryName();
        if (::linkat(AT_FDCWD, proc.c_str(), dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST) break;
    }
    return ErrorFromErrno(shown, errno);
}

std::string ProcFdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string NewTemporaryName() {
    return TemporaryNameOf(::getpid(), ProcessToken());
}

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

unsigned ModeForNewFile(unsigned mode) {
    return (mode & 0777) & ~static_cast<unsigned>(ProcessUmask());
}

void detail::ForgetCleanedFolders() {
    const std::lock_guard<std::mutex> lock(g_cleaned_mutex);
    g_cleaned.clear();
}

std::string detail::TemporaryName(pid_t pid, const std::string& token) {
    return TemporaryNameOf(pid, token);
}

std::string detail::AnchorNameFor(const std::string& temporary) {
    return AnchorName(OwnerOf(temporary));
}

}  // namespace tavrel::platform
