// Internal to the codec: the base64 paths that base64_codec.cpp chooses from, and the scalar
// pieces the fast paths share for their odd lines and tails. Everything here is compiled
// without any instruction set's flags (base64_codec_scalar.cpp).
#pragma once

#include <cstddef>

#include "codec/base64_codec.h"

namespace tavrel {

extern const Base64Codec kScalarBase64Codec;
// Built on x86-64 only, each in a file of its own compiled for its instruction set.
extern const Base64Codec kSsse3Base64Codec;
extern const Base64Codec kAvx2Base64Codec;

// True when all of text[0, n) is in the alphabet.
bool IsAllBase64(const char* text, std::size_t n);

// Decodes `groups` groups of four alphabet characters from text into 3 * groups bytes.
void DecodeBase64Groups(const char* text, std::size_t groups, unsigned char* out);

// The line at the start of src[0, avail) when it is ended by "\n" or "\r\n" inside it: sets
// *text_len to its characters without the end and returns its length with the end; returns
// 0 when no line feed is inside. Looks at nothing but line ends.
std::size_t FindBase64Line(const char* src, std::size_t avail, std::size_t* text_len);

}  // namespace tavrel
