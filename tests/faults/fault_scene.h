// A folder laid out as a user's, with the inputs of one command, in which a fault is set up
// and after which the damage is judged.
//
//   root/work/       the inputs, a bystander file, the outputs; the folder that the fault hits
//   root/elsewhere/  what a symbolic link at an output's name points to
//   root/io/         the command line's standard output and error
//   root/check/      scratch room for decoding the outputs when they are judged
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::faults {

// The commands each fault is tried against.
enum class Op { kEncode, kEncodeParts, kDecode, kJoin };
const char* OpName(Op op);

// Small runs are stepped through one Cancel at a time; large ones are killed part way.
enum class DataSize { kSmall, kMedium, kLarge };

// What a folder held: kind, and for files their size and a hash of their bytes.
struct Entry {
    char kind = '?';  // 'f' file, 'd' folder, 'l' link, 'p' FIFO, '?' anything else
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::string link_target;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;  // path below root -> entry

class Scene {
  public:
    Scene(Op op, DataSize size);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Op op() const { return op_; }
    const std::string& root() const { return root_; }
    std::string Work() const { return root_ + "/work"; }
    std::string Check() const { return root_ + "/check"; }
    std::string Io() const { return root_ + "/io"; }
    std::string Elsewhere() const { return root_ + "/elsewhere"; }

    // Mounts a tmpfs on work/ before the inputs are written (false when the system refuses).
    bool MountWork();
    // Writes the inputs and the bystander into work/.
    void WriteInputs();
    // Shrinks the tmpfs on work/ to what it holds plus `slack` bytes.
    bool LimitWorkSpace(std::uint64_t slack);
    bool RemountWorkReadOnly();

    // The bytes the command's output must hold, and the name it must have.
    const std::string& Data() const { return data_; }
    std::string DataName() const;
    // The command's inputs, as full paths, and the part size used by kEncodeParts.
    std::vector<std::string> Inputs() const;
    int PartSizeKB() const;
    // The name of the output where a fault is put at it (kEncodeParts: the second part).
    std::string ObstacleName() const;

    Snapshot Take() const;

  private:
    Op op_;
    DataSize size_;
    std::string root_;
    std::string data_;
    bool mounted_ = false;
};

// The text the encode run writes for `data` under `name`, in whole lines.
std::string EncodedText(const std::string& name, const std::string& data);

// The whole of a file; nullopt when it can't be read.
std::optional<std::string> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Whether this process may mount file systems (root in a mount namespace of its own, so that
// nothing it mounts outlives it or shows outside it).
bool CanMount();

}  // namespace tavrel::faults
