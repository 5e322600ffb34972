// An output that appears under its name only when it is finished.
//
// The bytes go to an unnamed file in the output folder; Commit gives it its name, replacing
// a regular file of that name in one step. Until then nothing of the user's is touched: a run
// that fails or a process that is killed leaves the folder as it was. A name that is taken by
// a symbolic link, a folder, a FIFO, a device, or by one of the files being read, is refused,
// and so is an existing file that the user may not write (as cp refuses it; root may).
//
// The bytes wait in a temporary of the folder (see temporaries.h), which the first output a
// process prepares in a folder also clears of the temporaries that killed processes left.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>

#include "platform/file.h"
#include "platform/paths.h"  // kept for the callers that take the path helpers from here
#include "platform/temporaries.h"

namespace tavrel::platform {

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
    static Result<OutputFile> Create(const std::string& folder, const std::string& name,
                                     std::span<const FileIdentity> protect,
                                     unsigned mode = kNewFileMode);

    Result<void> Write(const void* data, std::size_t size);
    // Gives the finished file its name. After a failure the output is discarded.
    Result<void> Commit();
    // For an output that holds only part of what it should: it never replaces anything. Where
    // the name is free it takes the name; where anything has the name, that stays as it is and
    // the output takes the first free name of NAME.incomplete, NAME.incomplete.1, .2, ...
    // (each taken only if free, in one step). Gives folder/name as used. After a failure the
    // output is discarded.
    Result<std::string> CommitIncomplete();
    // Lets go of the output's handles while it waits to be committed, its bytes kept under a
    // temporary name in the folder, so that a run may keep any number of finished outputs
    // waiting (each part of a set, until the whole set is written) without a handle for each.
    // Commit and CommitIncomplete then open the folder again by its path, and refuse when it is
    // no longer the folder the output was prepared in. After a failure the output is discarded.
    Result<void> Park();
    // For an output that leaves the file of its name as it is (the user keeps both): it takes
    // the first free name of NumberedName(NAME, 1), (NAME, 2), ... (each taken only if free, in
    // one step). Gives folder/name as used. After a failure the output is discarded.
    Result<std::string> CommitNumbered();
    // Drops the output; the folder is left as it was.
    void Discard();

    // folder/name, as shown to the user.
    const std::string& Path() const { return m_path; }

  private:
    Result<void> CheckTarget() const;
    // Gives the bytes the name `name` in the folder if nothing has it, in one step; a failure
    // with EEXIST when the name is taken.
    Result<void> TakeNameIfFree(const std::string& name);
    Result<void> CloseAfterLink(const std::string& linked);
    Result<void> Unpark();
    // Discards the output and hands on `error`.
    FileError Fail(FileError error);
    // Commits under the first free one of the names `name_for` gives for 0, 1, 2, ...
    Result<std::string> CommitUnderFreeName(std::string (*name_for)(const std::string&, int));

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

}  // namespace tavrel::platform
