#include "runs/part_join.h"

#include <sys/stat.h>

namespace tavrel {

std::optional<RunError> PartsSource::Add(const std::string& path) {
    auto file = std::make_unique<platform::File>();
    if (auto error = platform::File::OpenRead(path, *file)) {
        return RunError{FileAction::kOpen, *error};
    }
    Add(std::move(file));
    return std::nullopt;
}

void PartsSource::Add(std::unique_ptr<platform::File> file) {
    Part part;
    struct stat st {};
    part.sized = ::fstat(file->Descriptor(), &st) == 0 && S_ISREG(st.st_mode);
    part.size = file->Size();
    part.file = std::move(file);
    m_size += part.size;
    m_parts.push_back(std::move(part));
}

std::size_t PartsSource::Read(void* buffer, std::size_t size,
                              std::optional<platform::FileError>& error) {
    while (m_current < m_parts.size()) {
        Part& part = m_parts[m_current];
        const std::size_t got = part.file->Read(buffer, size, error);
        if (error) return 0;
        part.read += got;
        if (part.sized && part.read > part.size) {
            error = platform::FileError{part.file->Path(), 0, "it became longer while it was read"};
            return 0;
        }
        if (got > 0) return got;
        if (part.sized && part.read < part.size) {
            // Another program cut the part short while it was read: the join would miss the
            // lines that were cut, and its decode would look complete.
            error =
                platform::FileError{part.file->Path(), 0, "it became shorter while it was read"};
            return 0;
        }
        (void)part.file->Close();
        ++m_current;
    }
    return 0;
}

std::vector<platform::FileIdentity> PartsSource::Identities() const {
    std::vector<platform::FileIdentity> identities;
    for (const Part& part : m_parts) {
        if (auto identity = part.file->Identity()) identities.push_back(*identity);
    }
    return identities;
}

}  // namespace tavrel
