#include "runs/part_join.h"

#include <unistd.h>

#include <cerrno>

#include "platform/output_file.h"
#include "runs/run_options.h"

namespace tavrel {

namespace {
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
}

std::optional<std::string> BindFile::Create(const std::string& folder) {
    if (auto error = platform::CreateScratchFile(folder, m_file)) {
        return std::string(texts::kCouldNotOpen) + error->Describe();
    }
    m_size = 0;
    m_parts.clear();
    if (!m_buffer.data()) m_buffer = platform::PageBuffer(kCopyBlock);
    return std::nullopt;
}

std::optional<std::string> BindFile::Append(const std::string& part_path) {
    platform::File part;
    if (auto error = platform::File::OpenRead(part_path, part)) {
        return std::string(texts::kCouldNotOpen) + error->Describe();
    }
    return Append(part);
}

std::optional<std::string> BindFile::Append(platform::File& part) {
    if (auto identity = part.Identity()) m_parts.push_back(*identity);
    const std::uint64_t expected = part.Size();
    std::uint64_t copied = 0;
    for (;;) {
        std::optional<platform::FileError> read_error;
        const std::size_t got = part.Read(m_buffer.data(), kCopyBlock, read_error);
        if (read_error) return std::string(texts::kCouldNotRead) + read_error->Describe();
        if (got == 0) break;
        if (auto error = m_file.Write(m_buffer.data(), got)) {
            return std::string(texts::kCouldNotWrite) + error->Describe();
        }
        m_size += got;
        copied += got;
    }
    if (copied < expected) {
        // Another program cut the part short while it was read: the join would miss the lines
        // that were cut, and its decode would look complete.
        const platform::FileError error{part.Path(), 0, "it became shorter while it was read"};
        return std::string(texts::kCouldNotRead) + error.Describe();
    }
    return std::nullopt;
}

std::optional<std::string> BindFile::Rewind() {
    if (::lseek(m_file.Descriptor(), 0, SEEK_SET) != 0) {
        return std::string(texts::kCouldNotRead) +
               platform::ErrorFromErrno(m_file.Path(), errno).Describe();
    }
    return std::nullopt;
}

}  // namespace tavrel
