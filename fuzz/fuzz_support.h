// What the fuzz targets share: a deterministic random stream taken from the input, a byte
// source that hands out its text in pieces of random sizes, a scratch folder that is
// emptied between inputs, and the plain line splitter that the targets judge against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace tavrel::fuzz {

// A CRC-32 as keyword lines write it: eight lower-case hex digits.
std::string Hex8(std::uint32_t value);

// A hash of the input, so that its run settings vary with it while the input itself stays
// usable as it stands (a seed text keeps its begin line).
std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size);

// splitmix64: small, fast and good enough to pick sizes.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // A value in [0, bound); 0 when bound is 0.
    std::uint64_t Below(std::uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }

  private:
    std::uint64_t state_;
};

// Hands out `text` in pieces of 1..max_piece bytes. When `fail_at` is set, exactly that many
// bytes are handed out (fail_at <= text size) and every later read fails with EIO.
class PieceSource final : public platform::ByteSource {
  public:
    PieceSource(std::string_view text, Rng& rng, std::size_t max_piece,
                std::optional<std::size_t> fail_at = std::nullopt);
    platform::Result<std::size_t> Read(void* buffer, std::size_t size) override;
    std::size_t Delivered() const { return pos_; }

  private:
    std::string_view text_;
    Rng& rng_;
    std::size_t max_piece_;
    std::optional<std::size_t> fail_at_;
    std::size_t pos_ = 0;
};

// A fresh folder for the whole process, under /dev/shm when there is one. Its folders are
// emptied by Clear; the whole tree goes when the process exits normally.
class ScratchFolder {
  public:
    // The process-wide instance.
    static ScratchFolder& Get();
    const std::string& Root() const { return root_; }
    // root/name, created when missing.
    std::string Sub(const std::string& name);
    // Removes everything below the root.
    void Clear();

  private:
    ScratchFolder();
    ~ScratchFolder();
    std::string root_;
};

// The entries of a folder: name to content for regular files; any other kind of entry is
// listed with the content "<not a regular file>", so that a comparison fails on it.
std::map<std::string, std::string> ListFolder(const std::string& folder);

// Writes `bytes` as the whole of the file at `path`.
void WriteWholeFile(const std::string& path, std::string_view bytes);

// One piece of a text as the decode run must read it: up to 80 characters, ended by a line
// feed, by a carriage return (with a line feed right after it), by the 80-character limit or
// by the end of the text.
struct ReferencePiece {
    std::string_view text;
    bool cut = false;      // stopped at the limit with its line going on
    std::size_t next = 0;  // where the following piece starts
};
ReferencePiece ReferenceNextPiece(std::string_view text, std::size_t pos);

// Where the line that holds `pos` ends and the next line starts, for a line read whole.
struct ReferenceLineEnd {
    std::size_t end = 0;   // first character of the line end, or the text's size
    std::size_t next = 0;  // after the line end
};
ReferenceLineEnd ReferenceFindLineEnd(std::string_view text, std::size_t pos);

}  // namespace tavrel::fuzz
