// The answer of a platform call that can fail: its value, or the FileError that says why, with
// the system's reason. Result<void> is an operation that gives nothing back but may fail.
#pragma once

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tavrel::platform {

// What went wrong with a file, and the system's words for it.
struct FileError {
    std::string path;
    int code = 0;        // errno, or 0 for a reason of our own
    std::string reason;  // "Permission denied", "is a symbolic link", ...

    // "<path>: <reason>"
    std::string Describe() const { return path + ": " + reason; }
};

inline FileError ErrorFromErrno(const std::string& path, int code) {
    return FileError{path, code, std::strerror(code)};
}

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(FileError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only on success.
    T& Value() & { return std::get<0>(m_state); }
    const T& Value() const& { return std::get<0>(m_state); }
    T&& Value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // Only on failure.
    const FileError& Error() const { return std::get<1>(m_state); }

  private:
    std::variant<T, FileError> m_state;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(FileError error) : m_error(std::move(error)) {}

    bool Ok() const { return !m_error; }
    explicit operator bool() const { return Ok(); }
    // Only on failure.
    const FileError& Error() const { return *m_error; }

  private:
    std::optional<FileError> m_error;
};

}  // namespace tavrel::platform
