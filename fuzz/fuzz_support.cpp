/*
 * Implements the helpers the fuzz targets share. A hash of the input seeds a splitmix64 stream,
 * and PieceSource draws its read sizes from that stream, so one input always replays the same way.
 * ScratchFolder makes one temporary root for the process; Clear empties it between inputs and Sub
 * recreates the folders a target needs. ListFolder and WriteWholeFile read and write whole files,
 * and the two Reference functions split text into lines the way the targets judge a decode.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz_target.h"

namespace tavrel::fuzz {

namespace fs = std::filesystem;

std::string Hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// FNV-1a over the bytes: xor each byte in, then multiply by the 64-bit prime. Empty input returns
// the starting constant.
std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t Rng::Next() {
    // The state advances by a fixed odd step on each call, and the shifts and multiplies mix it
    // into the returned value.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

PieceSource::PieceSource(std::string_view text, Rng& rng, std::size_t max_piece,
                         std::optional<std::size_t> fail_at)
    : text_(text), rng_(rng), max_piece_(std::max<std::size_t>(max_piece, 1)), fail_at_(fail_at) {}

platform::Result<std::size_t> PieceSource::Read(void* buffer, std::size_t size) {
    if (size == 0) return std::size_t{0};
    // Each read takes the smallest of the caller's room, a random 1..max_piece_ and the bytes
    // left. For example, room 4096, max_piece_ 16 and 10 bytes left gives at most 10; at the end
    // of the text the read returns 0.
    std::size_t take = std::min({size, 1 + rng_.Below(max_piece_), text_.size() - pos_});
    if (fail_at_) {
        // Once pos_ reaches fail_at_, take is 0 and the read fails with EIO. So exactly fail_at
        // bytes are delivered, and when fail_at is the text size, EIO replaces the 0 of the end.
        take = std::min(take, *fail_at_ - std::min(*fail_at_, pos_));
        if (take == 0) return platform::ErrorFromErrno("(pieces)", EIO);
    }
    std::memcpy(buffer, text_.data() + pos_, take);
    pos_ += take;
    return take;
}

ScratchFolder& ScratchFolder::Get() {
    static ScratchFolder folder;
    return folder;
}

ScratchFolder::ScratchFolder() {
    std::string base = "/dev/shm";
    // Falls back to TMPDIR when it is set and non-empty, otherwise to /tmp.
    if (::access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/tavrel-fuzz-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern becomes the created path.
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string ScratchFolder::Sub(const std::string& name) {
    const std::string path = root_ + "/" + name;
    // An existing folder is accepted, so Sub can be asked again for the same name.
    if (::mkdir(path.c_str(), 0755) != 0) FUZZ_CHECK(errno == EEXIST);
    return path;
}

void ScratchFolder::Clear() {
    std::error_code error;
    // Every removal reports into one error_code, which is checked once after the loop.
    for (const auto& entry : fs::directory_iterator(root_, error))
        fs::remove_all(entry.path(), error);
    FUZZ_CHECK(!error);
}

std::map<std::string, std::string> ListFolder(const std::string& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        // lstat does not follow links, so a symlink is listed as not a regular file.
        FUZZ_CHECK(::lstat(entry.path().c_str(), &st) == 0);
        if (!S_ISREG(st.st_mode)) {
            entries[name] = "<not a regular file>";
            continue;
        }
        std::string content(static_cast<std::size_t>(st.st_size), '\0');
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        FUZZ_CHECK(fd >= 0);
        FUZZ_CHECK(::read(fd, content.data(), content.size()) ==
                   static_cast<ssize_t>(content.size()));
        ::close(fd);
        entries[name] = std::move(content);
    }
    FUZZ_CHECK(!error);
    return entries;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

ReferencePiece ReferenceNextPiece(std::string_view text, std::size_t pos) {
    std::size_t len = 0;
    while (pos + len < text.size() && len < 80 && text[pos + len] != '\n' &&
           text[pos + len] != '\r') {
        ++len;
    }
    ReferencePiece piece{text.substr(pos, len), false, pos + len};
    // A piece of 80 characters ends there: what follows, even a line end, is the next piece.
    if (len == 80) {
        piece.cut = true;
        return piece;
    }
    if (piece.next == text.size()) return piece;
    // Shorter than 80 and not at the end: a line end follows.
    const bool carriage_return = text[piece.next] == '\r';
    ++piece.next;
    // "\r\n" is one line end; a lone '\r' or '\n' also ends a line, so "\n\r" counts as two.
    if (carriage_return && piece.next < text.size() && text[piece.next] == '\n') ++piece.next;
    return piece;
}

ReferenceLineEnd ReferenceFindLineEnd(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    std::size_t next = end;
    if (next < text.size()) {
        if (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ++next;
        ++next;
    }
    return {end, next};
}

}  // namespace tavrel::fuzz
