// The two default folders in the user's settings (QSettings: the registry of the current user
// on Windows, a config file on Linux). One key serves loading and Setup.
#pragma once

#include <string>

struct DefaultDirectories {
    std::string encode;  // DEF_ENCODE
    std::string decode;  // DEF_DECODE
};

// The longest folder text that Setup accepts and stores.
inline constexpr int kMaxDirectoryChars = 128;

// Empty strings where nothing is stored.
DefaultDirectories ReadDefaultDirectories();
void WriteDefaultDirectories(const DefaultDirectories& dirs);
