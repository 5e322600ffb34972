/*
 * Builds one scene's scratch folder, fills it and judges it. The constructor makes a fresh folder
 * under ScenesFolder() with work, elsewhere, io and check below it, and fills data_ with fixed
 * bytes sized by DataSize. MountWork must come before WriteInputs so the inputs land on the tmpfs;
 * LimitWorkSpace and RemountWorkReadOnly act only once mounted_ is set. Take records the kind,
 * size and hash of everything below work/ and elsewhere/, keyed by path under root, so two
 * snapshots compare directly. The destructor detaches any mount, reopens work/ and removes the
 * tree.
 */
#include "fault_scene.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "codec/uu_format.h"

namespace tavrel::faults {

namespace fs = std::filesystem;

namespace {

// FNV-1a over one buffer: xor each byte in, then multiply by the 64-bit FNV prime. The caller
// passes the running hash, so Take chains a file's buffers into one hash that starts at the offset
// basis.
std::uint64_t Fnv(std::uint64_t hash, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Varied bytes: runs of zeros, text-like stretches and noise, the same on every run.
std::string MakeData(std::size_t size) {
    std::string data(size, '\0');
    // A fixed seed and a 64-bit linear congruential step give the same bytes on every run; only
    // the top byte is used.
    std::uint64_t state = 0x5DEECE66Dull;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const unsigned byte = static_cast<unsigned>(state >> 56);
        // Stretches of 4096 bytes cycle through three kinds: 0..4095 noise, 4096..8191 lowercase
        // letters, 8192..12287 mostly zeros. kSmall's 2000 bytes are therefore all noise.
        switch ((i / 4096) % 3) {
            case 0:
                data[i] = static_cast<char>(byte);
                break;
            case 1:
                data[i] = static_cast<char>('a' + byte % 26);
                break;
            default:
                // A byte is kept only when its low three bits are zero; the rest become zero.
                data[i] = (byte & 7) == 0 ? static_cast<char>(byte) : '\0';
                break;
        }
    }
    return data;
}

std::size_t BytesFor(DataSize size) {
    switch (size) {
        case DataSize::kSmall:
            return 2000;
        case DataSize::kMedium:
            return 60000;
        case DataSize::kLarge:
            // 48 << 20 is 50331648 bytes, or 48 MiB.
            return std::size_t{48} << 20;
    }
    return 0;
}

void Require(bool ok, const std::string& what) {
    // Failures throw, so a scene that can't be built ends the test case instead of returning a
    // code.
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

const char* OpName(Op op) {
    switch (op) {
        case Op::kEncode:
            return "Encode";
        case Op::kEncodeParts:
            return "EncodeParts";
        case Op::kDecode:
            return "Decode";
        case Op::kJoin:
            return "Join";
    }
    return "?";
}

// Returns nullopt only when the open fails; reading stops at the first read that returns zero or
// less.
std::optional<std::string> ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0, "can't create " + path);
    // A single write call must write every byte; a short write throws.
    Require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
            "can't write " + path);
    ::close(fd);
}

std::string EncodedText(const std::string& name, const std::string& data) {
    std::string text = "begin 644 " + name + "\n";
    // Each 45 input bytes become about 62 characters of text; the 128 extra covers the begin and
    // end lines.
    text.reserve(data.size() / 45 * 62 + 128);
    char line[kBodyLineBytes];
    for (std::size_t at = 0; at < data.size(); at += kBlockBytes) {
        // The last block may be shorter than kBlockBytes. EncodeBodyLine returns how many
        // characters of line to append.
        const std::size_t n = std::min(kBlockBytes, data.size() - at);
        text.append(line, EncodeBodyLine(reinterpret_cast<const unsigned char*>(data.data() + at),
                                         n, line));
    }
    text += kEndLines;
    return text;
}

bool CanMount() {
    // Computed once per process. The first call moves the whole process into a new mount
    // namespace. Making / recursively private keeps later mounts from showing outside it.
    static const bool can = [] {
        if (::geteuid() != 0) return false;
        if (::unshare(CLONE_NEWNS) != 0) return false;
        return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return can;
}

namespace {

// Whether every folder on the way to `path` lets other users through, so that a command run
// as another user reaches what lies in it.
bool OthersCanReach(const std::string& path) {
    std::error_code error;
    // canonical resolves links, so the folders checked are the real ones on the way.
    fs::path at = fs::canonical(path, error);
    if (error) return false;
    for (;; at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
        // The root folder is its own parent, which ends the walk once every folder has passed.
        if (at == at.parent_path()) return true;
    }
}

// The folder that scenes are made in: the user's temporary folder where others can reach it,
// /tmp otherwise (as root, TMPDIR may lie in a home folder no one else may enter).
std::string ScenesFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as unset.
    if (tmp && *tmp && OthersCanReach(tmp)) return tmp;
    return "/tmp";
}

}  // namespace

Scene::Scene(Op op, DataSize size) : op_(op), size_(size), data_(MakeData(BytesFor(size))) {
    std::string pattern = ScenesFolder() + "/tavrel-faults-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern's buffer, so pattern then holds the created path.
    Require(::mkdtemp(pattern.data()) != nullptr, "can't make a scratch folder");
    root_ = pattern;
    // Readable by everyone, so that a command run as another user can read the inputs.
    ::chmod(root_.c_str(), 0755);
    for (const char* sub : {"work", "elsewhere", "io", "check"}) {
        Require(::mkdir((root_ + "/" + sub).c_str(), 0755) == 0, "can't make a folder");
    }
}

Scene::~Scene() {
    // A lazy detach unmounts even while busy. work/ is reset to 0755 because a fault may leave it
    // at 0555, and remove_all could not then delete what it holds.
    if (mounted_) ::umount2(Work().c_str(), MNT_DETACH);
    ::chmod(Work().c_str(), 0755);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

bool Scene::MountWork() {
    if (!CanMount()) return false;
    // mode=0755 lets a command run as another user enter the mount.
    mounted_ = ::mount("tmpfs", Work().c_str(), "tmpfs", 0, "mode=0755") == 0;
    return mounted_;
}

bool Scene::LimitWorkSpace(std::uint64_t slack) {
    struct statvfs st {};
    if (!mounted_ || ::statvfs(Work().c_str(), &st) != 0) return false;
    // Used bytes are blocks in use times fragment size. For example, 61440 used plus 30000 slack
    // is 91440, which rounds up to 94208, or 23 pages.
    const std::uint64_t used = (st.f_blocks - st.f_bfree) * st.f_frsize;
    const std::string options = "size=" + std::to_string((used + slack + 4095) / 4096 * 4096);
    return ::mount("tmpfs", Work().c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
}

bool Scene::RemountWorkReadOnly() {
    // Without a mount it returns false and leaves work/ as it is.
    return mounted_ &&
           ::mount("tmpfs", Work().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

std::string Scene::DataName() const {
    switch (op_) {
        case Op::kEncode:
        case Op::kEncodeParts:
            return "photo.jpg";
        case Op::kDecode:
            return "decoded.bin";
        case Op::kJoin:
            return "joined.bin";
    }
    return {};
}

int Scene::PartSizeKB() const {
    switch (size_) {
        case DataSize::kSmall:
            return 1;
        case DataSize::kMedium:
            return 16;
        case DataSize::kLarge:
            return 4096;
    }
    return 0;
}

std::vector<std::string> Scene::Inputs() const {
    switch (op_) {
        case Op::kEncode:
        case Op::kEncodeParts:
            return {Work() + "/photo.jpg"};
        case Op::kDecode:
            return {Work() + "/text.uue"};
        case Op::kJoin:
            return {Work() + "/part1.uue", Work() + "/part2.uue", Work() + "/part3.uue"};
    }
    return {};
}

std::string Scene::ObstacleName() const {
    switch (op_) {
        case Op::kEncode:
            return "photo.uue";
        case Op::kEncodeParts:
            return "photo02.uue";
        case Op::kDecode:
            return "decoded.bin";
        case Op::kJoin:
            return "joined.bin";
    }
    return {};
}

void Scene::WriteInputs() {
    // The bystander file is written for every op, before the inputs.
    WriteFile(Work() + "/keep.txt", "The user's own file, which no command may touch.\n");
    const std::vector<std::string> inputs = Inputs();
    if (op_ == Op::kEncode || op_ == Op::kEncodeParts) {
        WriteFile(inputs.front(), data_);
        return;
    }
    std::string text = EncodedText(DataName(), data_);
    // Only small scenes get the overlong begin line, placed before the real one.
    if (size_ == DataSize::kSmall) {
        // A begin line too long to be one, which a decode skips piece by piece, asking for
        // Cancel as it goes.
        text = "begin 644 " + std::string(70000, 'x') + "\n" + text;
    }
    if (op_ == Op::kDecode) {
        WriteFile(inputs.front(), text);
        return;
    }
    // Three parts cut after whole lines, as an encoder in parts would cut them.
    std::size_t start = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::size_t end = text.size();
        // Each cut falls at the first line end at or after one third and two thirds of the text.
        // The +1 keeps that newline in the earlier part, and the last part takes the rest.
        if (i + 1 < inputs.size()) end = text.find('\n', text.size() * (i + 1) / inputs.size()) + 1;
        WriteFile(inputs[i], text.substr(start, end - start));
        start = end;
    }
}

Snapshot Scene::Take() const {
    Snapshot snapshot;
    // io/ and check/ are left out, so the command's streams and the judging scratch never count as
    // changes.
    for (const char* top : {"work", "elsewhere"}) {
        std::error_code error;
        // The error_code forms end iteration on an unreadable folder instead of throwing.
        for (auto it = fs::recursive_directory_iterator(root_ + "/" + top, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            const std::string path = it->path().string();
            struct stat st {};
            // lstat records a link as a link, not as its target. An entry that vanished since it
            // was listed is skipped.
            if (::lstat(path.c_str(), &st) != 0) continue;
            Entry entry;
            if (S_ISREG(st.st_mode)) {
                entry.kind = 'f';
                entry.size = static_cast<std::uint64_t>(st.st_size);
                entry.hash = 14695981039346656037ull;
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                char buffer[1 << 16];
                // A file that can't be opened keeps its size with the bare offset-basis hash.
                for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
                    entry.hash = Fnv(entry.hash, buffer, static_cast<std::size_t>(got));
                }
                if (fd >= 0) ::close(fd);
            } else if (S_ISDIR(st.st_mode)) {
                entry.kind = 'd';
            } else if (S_ISLNK(st.st_mode)) {
                entry.kind = 'l';
                entry.link_target = fs::read_symlink(path, error).string();
            } else if (S_ISFIFO(st.st_mode)) {
                entry.kind = 'p';
            }
            // The key drops root and the slash after it, so an input reads "work/photo.jpg".
            // Sockets and devices keep kind '?'.
            snapshot[path.substr(root_.size() + 1)] = entry;
        }
    }
    return snapshot;
}

}  // namespace tavrel::faults
