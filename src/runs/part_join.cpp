/*
 * Builds and reads the join of Decode Multipart. Each Add records a part's path, identity and
 * size, and regular parts are closed again until Read reaches them; Reopen then opens them and
 * checks they are still the same file. Read hands out the current part's bytes until it runs dry,
 * checks the count against the recorded size, closes the part and records where the next one
 * starts in the joined text. Those starts let PartAt find the part that held a given byte by a
 * binary search over the parts reached. RepeatedPart compares identities to refuse a join that
 * names one file twice.
 */
#include "runs/part_join.h"

#include <utility>

#include "platform/paths.h"
#include "runs/texts.h"

namespace tavrel {

std::optional<RunError> PartsSource::Add(const std::string& path) {
    auto file = platform::File::OpenRead(path);
    if (!file) return RunError{FileAction::kOpen, file.Error()};
    Add(std::make_unique<platform::File>(std::move(*file)));
    // The other Add pushed the part, so it is taken back from the vector's end to close it when it
    // is a regular file.
    Part& part = m_parts.back();
    if (part.sized) {
        // Closed until reading reaches it: its size and identity are known.
        (void)part.file->Close();
        part.file.reset();
    }
    return std::nullopt;
}

std::optional<RunError> PartsSource::AddRange(const std::string& path, std::uint64_t offset,
                                              std::uint64_t length, std::string shown) {
    auto file = platform::File::OpenRegular(path);
    if (!file) return RunError{FileAction::kOpen, file.Error()};
    // Size() < offset is tested first so that Size() - offset can't wrap: a 100-byte file with
    // offset 90 and length 20 leaves 10 < 20 and is refused.
    if (file->Size() < offset || file->Size() - offset < length)
        return RunError{FileAction::kRead, platform::FileError{path, 0, texts::kPartShrank}};
    Part part;
    // A range never holds an open file here; Read opens it through Reopen, which seeks to its
    // offset.
    part.sized = true;
    part.ranged = true;
    part.shown = std::move(shown);
    part.offset = offset;
    part.size = length;
    part.path = path;
    part.identity = file->Identity();
    m_size += length;
    m_parts.push_back(std::move(part));
    return std::nullopt;
}

void PartsSource::Add(std::unique_ptr<platform::File> file) {
    Part part;
    // A pipe is not regular, so it is not sized: its Size() is still added to m_size, but Read
    // never checks its byte count against it.
    part.sized = file->IsRegular();
    part.size = file->Size();
    part.path = file->Path();
    part.identity = file->Identity();
    part.file = std::move(file);
    m_size += part.size;
    m_parts.push_back(std::move(part));
}

platform::Result<void> PartsSource::Reopen(Part& part) {
    auto file = platform::File::OpenRead(part.path);
    if (!file) return file.Error();
    // A different identity means the name now leads to another file than the one that was added.
    if (file->Identity() != part.identity) {
        return platform::FileError{part.path, 0, texts::kPartReplaced};
    }
    if (part.ranged) {
        // The file is reopened at its start, so a range must first be moved to its offset.
        if (auto moved = file->SeekTo(part.offset); !moved) return moved.Error();
    }
    part.file = std::make_unique<platform::File>(std::move(*file));
    return {};
}

platform::Result<std::size_t> PartsSource::Read(void* buffer, std::size_t size) {
    while (m_current < m_parts.size()) {
        Part& part = m_parts[m_current];
        // The current part has no file when it was closed after Add or is a range; it is opened
        // only on reaching it.
        if (!part.file) {
            if (auto reopened = Reopen(part); !reopened) return reopened.Error();
        }
        // A range ends where its length does, inside its file.
        const std::size_t most =
            part.ranged
                ? static_cast<std::size_t>(std::min<std::uint64_t>(size, part.size - part.read))
                : size;
        // A range that has handed out all its bytes reads nothing and leaves the file alone, so it
        // ends the way a file at its end does.
        const auto got = most == 0 ? platform::Result<std::size_t>(std::size_t{0})
                                   : part.file->Read(buffer, most);
        if (!got) return got;
        part.read += *got;
        if (part.sized && part.read > part.size)
            return platform::FileError{part.path, 0, texts::kPartGrew};
        // Any bytes read are returned at once; only a read of 0 moves on to the next part, so one
        // call never spans two parts.
        if (*got > 0) {
            m_handedOut += *got;
            return got;
        }
        if (part.sized && part.read < part.size) {
            // Another program cut the part short while it was read: the join would miss the
            // lines that were cut, and its decode would look complete.
            return platform::FileError{part.path, 0, texts::kPartShrank};
        }
        (void)part.file->Close();
        part.file.reset();
        // The next part starts after the bytes handed out so far, so an empty part gets the same
        // start as the part after it.
        if (++m_current < m_parts.size()) m_parts[m_current].start = m_handedOut;
    }
    // 0 only once every part has been read to its end.
    return std::size_t{0};
}

std::vector<platform::FileIdentity> PartsSource::Identities() const {
    std::vector<platform::FileIdentity> identities;
    for (const Part& part : m_parts) {
        if (part.identity) identities.push_back(*part.identity);
    }
    return identities;
}

std::optional<RunError> PartsSource::RepeatedPart() const {
    // Each part with an identity is compared with every earlier one; the first repeat found is the
    // error, and it names the later part.
    std::vector<std::pair<platform::FileIdentity, std::size_t>> seen;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const std::optional<platform::FileIdentity>& identity = m_parts[i].identity;
        if (!identity) continue;
        for (const auto& [earlier_identity, earlier] : seen) {
            if (earlier_identity != *identity) continue;
            const std::string& path = m_parts[i].path;
            const std::string& earlier_path = m_parts[earlier].path;
            const std::string reason =
                path == earlier_path ? texts::kPartGivenTwice : SameFileAsReason(earlier_path);
            return RunError{FileAction::kRead, platform::FileError{path, 0, reason}};
        }
        seen.emplace_back(*identity, i);
    }
    return std::nullopt;
}

std::string PartsSource::PartName(std::size_t part) const {
    if (m_parts[part].ranged) return m_parts[part].shown;
    return platform::FileNameOf(m_parts[part].path);
}

std::size_t PartsSource::PartAt(std::uint64_t offset) const {
    // The last part reached that starts at or before the offset; an empty part shares its
    // start with the next one, so the part that holds the byte is the last of those.
    std::size_t low = 0;
    std::size_t high = PartsReached();
    // low always holds a start at or before the offset. With starts 0, 10, 10, 25 and offset 12,
    // mid 2 gives low 2 and mid 3 gives high 3, so part 2 is returned and the empty part 1 is
    // passed over.
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (m_parts[mid].start <= offset) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace tavrel
