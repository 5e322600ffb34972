// An output that appears under its name only when it is finished.
//
// The bytes go to an unnamed file in the output folder; Commit gives it its name, replacing
// a regular file of that name in one step. Until then nothing of the user's is touched: a run
// that fails or a process that is killed leaves the folder as it was. A name that is taken by
// a symbolic link, a folder, a FIFO, a device, or by one of the files being read, is refused,
// and so is an existing file that the user may not write (as cp refuses it; root may).
//
// Where the system has no unnamed files, or /proc is not mounted (so an unnamed file can't be
// given a name), the bytes go to a named temporary file `.tavrel-*.tmp` in the output folder
// instead, created exclusively and removed by Discard and the destructor.
//
// Stale temporaries: replacing an existing file takes two steps (the finished file gets a
// temporary name, which is then renamed over the old one), and a process killed between them,
// while it writes a named temporary file, or while its outputs are parked, leaves
// `.tavrel-*.tmp` behind. No order of steps avoids that moment, so the first output that a
// process prepares in a folder removes the stale temporaries of our own there: only names of
// our own form, made on this host, that are regular files owned by this user and whose owner
// is proven gone. A process holds a lock on every temporary it has open and, while it has
// parked outputs in a folder, on an anchor there (`.tavrel-*-anchor.tmp`); a temporary is
// stale when neither is held. Locks tell live processes apart across PID namespaces and
// whether /proc is mounted or not; the host's tag keeps other hosts' temporaries out of it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "platform/file.h"
#include "platform/paths.h"  // kept for the callers that take the path helpers from here

namespace tavrel::platform {

// The permission bits an output gets when none are asked for, as open(2) gives a new file:
// 0666 less the umask.
inline constexpr unsigned kNewFileMode = 0666;

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();  // discards what was not committed
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the output `name` (no folder in it) inside `folder` ("" is the current folder).
    // `protect` lists the files being read, which the output must never replace. The committed
    // file gets the permission bits (mode & 0777) less the process's umask, whether its name
    // was free or it replaces a file: never set-ID or sticky bits, never more open than the
    // user's own new files.
    static std::optional<FileError> Create(const std::string& folder, const std::string& name,
                                           std::span<const FileIdentity> protect, OutputFile& out,
                                           unsigned mode = kNewFileMode);

    std::optional<FileError> Write(const void* data, std::size_t size);
    // Gives the finished file its name. After a failure the output is discarded.
    std::optional<FileError> Commit();
    // For an output that holds only part of what it should: it never replaces anything. Where
    // the name is free it takes the name; where anything has the name, that stays as it is and
    // the output takes the first free name of NAME.incomplete, NAME.incomplete.1, .2, ...
    // (each taken only if free, in one step). `committed_path` gets folder/name as used. After a
    // failure the output is discarded.
    std::optional<FileError> CommitIncomplete(std::string& committed_path);
    // Lets go of the output's handles while it waits to be committed, its bytes kept under a
    // temporary name in the folder, so that a run may keep any number of finished outputs
    // waiting (each part of a set, until the whole set is written) without a handle for each.
    // Commit and CommitIncomplete then open the folder again by its path, and refuse when it is
    // no longer the folder the output was prepared in. After a failure the output is discarded.
    std::optional<FileError> Park();
    // For an output that leaves the file of its name as it is (the user keeps both): it takes
    // the first free name of NumberedName(NAME, 1), (NAME, 2), ... (each taken only if free, in
    // one step). `committed_path` gets folder/name as used. After a failure the output is
    // discarded.
    std::optional<FileError> CommitNumbered(std::string& committed_path);
    // Drops the output; the folder is left as it was.
    void Discard();

    // folder/name, as shown to the user.
    const std::string& Path() const { return m_path; }

  private:
    std::optional<FileError> CheckTarget() const;
    int TakeNameIfFree(const std::string& name);
    std::optional<FileError> CloseAfterLink(const std::string& linked);
    std::optional<FileError> Unpark();
    // Commits under the first free one of the names `name_for` gives for 0, 1, 2, ...
    std::optional<FileError> CommitUnderFreeName(std::string (*name_for)(const std::string&, int),
                                                 std::string& committed_path);

    int m_fd = -1;
    int m_dirFd = -1;
    std::string m_path;
    std::string m_folder;
    std::string m_name;
    std::string m_tempName;  // set while the bytes are in a named temporary file
    std::span<const FileIdentity> m_protect;
    // While parked: no handles, the bytes under m_tempName in the folder of this identity.
    bool m_parked = false;
    FileIdentity m_folderIdentity;
    bool m_anchored = false;  // holds the process's anchor in the folder (see Park)
};

// `name` with " (NUMBER)" before its extension: "report (1).pdf", "notes (2)", ".bashrc (1)"
// (a name's leading dots start no extension).
std::string NumberedName(const std::string& name, int number);

// An unnamed scratch file in `folder`, readable and writable, gone when closed.
std::optional<FileError> CreateScratchFile(const std::string& folder, File& out);

// The process's umask, read once (from /proc where it can be read without changing it).
mode_t ProcessUmask();

// For tests: prepare every output in a named temporary file, as where /proc is missing.
void ForceNamedTemporariesForTesting(bool force);
// For tests: let the next output in every folder look for stale temporaries again (a folder
// made after another was removed may have the removed one's identity).
void ForgetCleanedFoldersForTesting();

namespace detail {
// For tests of the removal of stale temporaries: the name a temporary file of process `pid`
// with `token` gets, as made on this host; and the name of the anchor that its process holds
// while it has outputs parked in the folder.
std::string TemporaryName(pid_t pid, const std::string& token);
std::string AnchorNameFor(const std::string& temporary);
}  // namespace detail

}  // namespace tavrel::platform
