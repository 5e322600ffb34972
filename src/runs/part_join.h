// The bind file of Decode Multipart: the parts joined byte for byte, in order, into an unnamed
// scratch file in the parts' folder. It has no name, so it can't meet a user's file, and it is
// gone when closed, whatever happens to the command or the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/page_buffer.h"

namespace tavrel {

class BindFile {
  public:
    // Creates the scratch file in `folder`. On failure, the text for the user.
    std::optional<std::string> Create(const std::string& folder);
    // Appends the whole of the part at `part_path`. On failure, the text for the user; what
    // was joined must then not be decoded.
    std::optional<std::string> Append(const std::string& part_path);
    // The same for a part that is already open and not yet read. A part that ends before the
    // size it had when this began was cut short under the join, and is a failure.
    std::optional<std::string> Append(platform::File& part);
    // Goes back to the start for reading.
    std::optional<std::string> Rewind();
    void Close() { (void)m_file.Close(); }

    platform::File& File() { return m_file; }
    std::uint64_t Size() const { return m_size; }
    // The parts joined so far, which a decode of the bind file must never replace.
    const std::vector<platform::FileIdentity>& PartIdentities() const { return m_parts; }

  private:
    platform::File m_file;
    std::uint64_t m_size = 0;
    std::vector<platform::FileIdentity> m_parts;
    platform::PageBuffer m_buffer;  // reads land at their offset's place in a page
};

}  // namespace tavrel
