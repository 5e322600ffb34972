// Small tests on ASCII text that the readers of headers and file names share: the letters of
// header fields and Subject lines compare without regard to case, and never by the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrel {

inline bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool IsAsciiAlnum(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline char LowerAsciiChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` starts with `start`, ASCII letters compared without regard to case.
inline bool StartsWithNoCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (LowerAsciiChar(text[i]) != LowerAsciiChar(start[i])) return false;
    return true;
}

// Where `word` first stands in `text`, compared as StartsWithNoCase compares; npos if nowhere.
inline std::size_t FindNoCase(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
        if (StartsWithNoCase(text.substr(at), word)) return at;
    return std::string_view::npos;
}

}  // namespace tavrel
