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
    if (auto identity = part.Identity()) m_parts.push_back(*identity);
    for (;;) {
        std::optional<platform::FileError> read_error;
        const std::size_t got = part.Read(m_buffer.data(), kCopyBlock, read_error);
        if (read_error) return std::string(texts::kCouldNotRead) + read_error->Describe();
        if (got == 0) break;
        if (auto error = m_file.Write(m_buffer.data(), got)) {
            return std::string(texts::kCouldNotWrite) + error->Describe();
        }
        m_size += got;
    }
    return std::nullopt;
}

std::optional<std::string> BindFile::Rewind() {
    if (::lseek(m_file.Descriptor(), 0, SEEK_SET) != 0) {
        return std::string(texts::kCouldNotRead) + platform::ErrorFromErrno(m_file.Path(), errno).Describe();
    }
    return std::nullopt;
}

}  // namespace tavrel
