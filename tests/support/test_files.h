// The test helpers that need nothing of Tavrel's own: temporary folders, whole-file reads and
// writes, sample bytes, shell commands. The Windows build's test programs use these alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::testing {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names in the folder, sorted.
    std::vector<std::string> List() const;

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Deterministic pseudo-random bytes.
std::string RandomBytes(std::size_t size, std::uint32_t seed);
// Bytes that take every value in turn: (i * 131 + 7) mod 256.
std::string SampleBytes(std::size_t size);

// Runs a shell command; returns its exit status and standard output.
struct CommandResult {
    int status = -1;
    std::string out;
};
CommandResult RunCommand(const std::string& command);
std::string ShellQuote(const std::string& text);
bool HaveCommand(const std::string& name);

}  // namespace tavrel::testing
