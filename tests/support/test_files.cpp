/*
 * Implements the helpers that do not depend on Tavrel. TempDir makes a uniquely named folder under
 * the system temporary directory and removes it recursively on destruction. The file functions
 * read and write whole files in binary mode and throw when the file cannot be opened. The byte
 * generators give reproducible data, and RunCommand, ShellQuote and HaveCommand run shell commands
 * through popen and collect their output and exit status.
 */
#include "test_files.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tavrel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
#if defined(_WIN32)
    // No mkdtemp: a random name, taken by whoever makes the folder first.
    std::random_device random;
    // Up to 100 names are tried; create_directory returns false for a name that already exists,
    // which moves on to the next attempt.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path path =
            fs::temp_directory_path() / ("tavrel-test-" + std::to_string(random()));
        std::error_code ec;
        if (fs::create_directory(path, ec)) path_ = path.generic_string();
    }
    if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
#else
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer, and it
    // creates the folder itself.
    std::string pattern = (fs::temp_directory_path() / "tavrel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
}

TempDir::~TempDir() {
    // Every error goes into ec and is ignored, so the destructor never throws.
    std::error_code ec;
    // Folders made read-only by a test must be writable again to be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symbolic links to folders are skipped, so permissions are only changed on folders inside
        // the temporary tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, ec);
    }
    // The iterator does not visit the root itself, so it is handled separately.
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("can't read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("can't write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow the link, so a dangling symbolic link still counts as
    // existing.
    return fs::exists(fs::symlink_status(path, ec));
}

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    // Keeps the low byte of each 32-bit output; the standard fixes mt19937's sequence, so the same
    // seed gives the same bytes everywhere.
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

std::string SampleBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
    return bytes;
}

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
#if defined(_WIN32)
    // The command processor's pipe; its status is the command's exit code.
    FILE* pipe = ::_popen(command.c_str(), "rb");
#else
    FILE* pipe = ::popen(command.c_str(), "r");
#endif
    // If popen fails, status stays at -1 and out stays empty.
    if (!pipe) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
#if defined(_WIN32)
    result.status = ::_pclose(pipe);
#else
    const int status = ::pclose(pipe);
    // A command ended by a signal reports -1 instead of an exit code.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return result;
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool HaveCommand(const std::string& name) {
    return RunCommand("command -v " + name + " >/dev/null 2>&1").status == 0;
}

}  // namespace tavrel::testing
