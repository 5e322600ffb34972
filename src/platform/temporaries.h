// The temporary files that outputs are written in before they get their names, and what keeps
// the folders clean of them.
//
// A temporary is an unnamed file in the output folder where the system has them and /proc can
// later give it a name; elsewhere a named file `.tavrel-TAG-PID-TOKEN-COUNT.tmp`, created
// exclusively. TAG tells this host apart from others that share the folder, PID and TOKEN the
// process. A process holds a lock on every temporary it has open and, while it has outputs
// parked in a folder (named, without a handle), on an anchor there
// (`.tavrel-TAG-PID-TOKEN-anchor.tmp`).
//
// Stale temporaries: a process killed while it writes a named temporary, between the two
// steps of a replacement, or while its outputs are parked, leaves `.tavrel-*.tmp` behind. The
// first output that a process prepares in a folder removes those of our own there: only names
// of our form, made on this host, that are regular files owned by this user, and that neither
// their own lock nor their owner's anchor holds. Locks tell live processes apart across PID
// namespaces and whether /proc is mounted or not.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/file.h"

namespace tavrel::platform {

// The permission bits an output gets when none are asked for, as open(2) gives a new file:
// 0666 less the umask.
inline constexpr unsigned kNewFileMode = 0666;

// The process's umask, read once (from /proc where it can be read without changing it).
mode_t ProcessUmask();
// The permission bits (mode & 0777) less the process's umask: what a new file asked for with
// `mode` gets.
unsigned ModeForNewFile(unsigned mode = kNewFileMode);

// "/proc/self/fd/N": the name through which an open file, even an unnamed one, can be linked.
std::string ProcFdPath(int fd);

// A fresh name for a visible temporary of this process.
std::string NewTemporaryName();

// A temporary file in a folder, open for reading and writing by its owner alone and locked by
// this process: unnamed (name empty), or named.
struct Scratch {
    int fd = -1;
    std::string name;
};
// Opens a temporary in the folder `dir_fd`; unnamed only where it can later be given a name
// (through /proc) when `linkable`. The failure's path is `shown`.
Result<Scratch> OpenScratch(int dir_fd, bool linkable, const std::string& shown);

// Links the open unnamed file `fd` under a fresh temporary name in the folder; the name. The
// failure's path is `shown`.
Result<std::string> LinkUnderTemporaryName(int fd, int dir_fd, const std::string& shown);

// Removes the stale temporaries of the folder `dir_fd`, once per folder and process.
void RemoveStaleTemporaries(int dir_fd);

// Holds this process's anchor in the folder `dir_fd` whose identity is `folder`, for one more
// parked output (made and locked at the first). False when no anchor can be made.
bool AcquireAnchor(int dir_fd, const FileIdentity& folder);
// Lets go of one parked output's hold on the anchor; the last one removes it.
void ReleaseAnchor(const FileIdentity& folder);

namespace detail {
// For tests of the removal of stale temporaries: the name a temporary file of process `pid`
// with `token` gets, as made on this host; and the name of the anchor that its process holds
// while it has outputs parked in the folder.
std::string TemporaryName(pid_t pid, const std::string& token);
std::string AnchorNameFor(const std::string& temporary);
// Forgets which folders were cleaned (see hooks::ForgetCleanedFolders).
void ForgetCleanedFolders();
}  // namespace detail

}  // namespace tavrel::platform
