// What Setup keeps per user (QSettings: the registry of the current user on Windows, a config
// file on Linux): the two default folders, and the form of text Encode and Encode Multipart
// write. One key each serves loading and Setup.
#pragma once

#include <string>

#include "runs/encode_form.h"

struct DefaultDirectories {
    std::string encode;  // DEF_ENCODE
    std::string decode;  // DEF_DECODE
    // ENCODE_FORM: "uuencode", "base64" or "yEnc"; a value missing or not one of those reads
    // as uuencode, the form the window has always written.
    tavrel::EncodeForm encode_form = tavrel::EncodeForm::kUuencode;
};

// The longest folder text that Setup accepts and stores.
inline constexpr int kMaxDirectoryChars = 128;

// Empty strings where nothing is stored.
DefaultDirectories ReadDefaultDirectories();
void WriteDefaultDirectories(const DefaultDirectories& dirs);
