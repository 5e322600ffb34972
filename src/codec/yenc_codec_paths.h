// Internal to the codec: the yEnc paths that yenc_codec.cpp chooses from.
#pragma once

#include "codec/yenc_codec.h"

namespace tavrel {

extern const YencCodec kScalarYencCodec;
#if defined(TAVREL_X86_PATHS)
extern const YencCodec kSsse3YencCodec;
extern const YencCodec kAvx2YencCodec;
extern const YencCodec kAvx512YencCodec;
#endif

// The length of the line at the start of src[0, len) that a bulk decode may take, line end
// included, or 0 (see YencCodec::decode_lines); the fast paths use it for the lines they
// leave to the reference.
std::size_t YencBulkLineLength(const char* src, std::size_t len);

// Decodes one line's characters (no line end, no '=' at the end) into dst; returns the bytes.
std::size_t DecodeYencChars(const char* src, std::size_t len, unsigned char* dst);

}  // namespace tavrel
