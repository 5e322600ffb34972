// The parts of Decode Multipart read one after another as one text. Nothing is copied: the
// decode reads straight through the parts, so a line split between two parts is one line,
// the join needs no room of its own and works from a folder it may not write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "runs/texts.h"

namespace tavrel {

class PartsSource final : public platform::ByteSource {
  public:
    // Takes the part at `path` as the next one: opened to see that it can be read and what it
    // is, and, when it is a regular file, closed again until reading reaches it, so that a join
    // of any number of parts holds one open file at a time. On failure the error; the join must
    // then not be decoded.
    std::optional<RunError> Add(const std::string& path);
    // The same for the `length` bytes from `offset` of the regular file at `path` (a message
    // of a mailbox): reading reaches them through the file, opened as the whole one is. The
    // log names the part `shown`.
    std::optional<RunError> AddRange(const std::string& path, std::uint64_t offset,
                                     std::uint64_t length, std::string shown);
    // The same for a part that is already open and not yet read; it stays open.
    void Add(std::unique_ptr<platform::File> part);

    // Reads on through the parts in order, opening each as it is reached. A part that ends
    // before, or runs past, the size it had when it was added changed under the join, and one
    // whose name leads to another file by then was replaced: that is a read error naming the
    // part.
    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override;

    // The bytes of all parts, as they were when added.
    std::uint64_t Size() const { return m_size; }
    // The parts' identities, which a decode of the join must never replace.
    std::vector<platform::FileIdentity> Identities() const;

    // A part that is the same file as one before it (by device and inode, so another spelling
    // or a hard link is found too), as the error that refuses the join; nothing when every part
    // is a file of its own.
    std::optional<RunError> RepeatedPart() const;

    std::size_t PartCount() const { return m_parts.size(); }
    // A part's identity (none where it can't be read, as for some pipes).
    std::optional<platform::FileIdentity> PartIdentity(std::size_t part) const {
        return m_parts[part].identity;
    }
    // The name the log gives the part: its file name (a range: the name it was added with).
    std::string PartName(std::size_t part) const;
    // Which part holds the byte at `offset` of the joined text; only for bytes already read.
    std::size_t PartAt(std::uint64_t offset) const;
    // Where a part that reading has reached starts in the joined text.
    std::uint64_t PartStart(std::size_t part) const { return m_parts[part].start; }
    // The parts that reading has reached: their starts are known.
    std::size_t PartsReached() const { return std::min(m_current + 1, m_parts.size()); }

  private:
    struct Part {
        std::string path;
        std::optional<platform::FileIdentity> identity;
        std::unique_ptr<platform::File> file;  // open while read, and for a part not regular
        std::uint64_t size = 0;                // of the part: the file's, or the range's
        std::uint64_t offset = 0;              // where a range starts in its file
        bool ranged = false;                   // a range of its file, not the whole of it
        std::string shown;                     // how the log names a range
        std::uint64_t read = 0;
        std::uint64_t start = 0;  // in the joined text, once reading has reached the part
        bool sized = false;       // a regular file, whose size is known (a pipe's is not)
    };
    // Opens a regular part that was closed after it was added, as the file it was then.
    platform::Result<void> Reopen(Part& part);

    std::vector<Part> m_parts;
    std::size_t m_current = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_handedOut = 0;  // bytes of the joined text read so far
};

}  // namespace tavrel
