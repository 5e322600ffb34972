// An output that appears under its name only when it is finished.
//
// The bytes go to an unnamed file in the output folder; Commit gives it its name, replacing
// a regular file of that name in one step. Until then nothing of the user's is touched: a run
// that fails or a process that is killed leaves the folder as it was. A name that is taken by
// a symbolic link, a folder, a FIFO, a device, or by one of the files being read, is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "platform/file.h"
#include "platform/paths.h"  // kept for the callers that take the path helpers from here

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
    // `protect` lists the files being read, which the output must never replace.
    static std::optional<FileError> Create(const std::string& folder, const std::string& name,
                                           std::span<const FileIdentity> protect, OutputFile& out);

    std::optional<FileError> Write(const void* data, std::size_t size);
    // Gives the finished file its name. After a failure the output is discarded.
    std::optional<FileError> Commit();
    // Drops the output; the folder is left as it was.
    void Discard();

    // folder/name, as shown to the user.
    const std::string& Path() const { return path_; }

  private:
    std::optional<FileError> CheckTarget() const;

    int fd_ = -1;
    int dir_fd_ = -1;
    std::string path_;
    std::string name_;
    std::string temp_name_;  // set when the system has no unnamed files and a named one is used
    std::span<const FileIdentity> protect_;
};

// An unnamed scratch file in `folder`, readable and writable, gone when closed.
std::optional<FileError> CreateScratchFile(const std::string& folder, File& out);

}  // namespace tavrel::platform
