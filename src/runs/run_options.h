#pragma once

#include <cstddef>

namespace tavrel {

struct LineCodec;

// How a run paces itself. A run asks for Cancel once per chunk of lines and advances the
// progress by the chunk's line count; a chunk of one line gives a query and a step per line.
struct RunOptions {
    std::size_t chunk_lines = 16384;
    // Size of the blocks read from the input.
    std::size_t block_bytes = std::size_t{1} << 20;
    // The bulk line path; nullptr takes ActiveLineCodec(). Tests set it to run every path.
    const LineCodec* line_codec = nullptr;
};

// The texts that the runs and commands log and show.
namespace texts {
inline constexpr const char* kNotUuencoded = "File is not in uuencode format.  File not decoded.";
inline constexpr const char* kDecodeCreated = "Created file :";
inline constexpr const char* kEncodeCreated = "Created file : ";
inline constexpr const char* kCouldNotOpen = "File could not be opened ";
inline constexpr const char* kCouldNotWrite = "File could not be written ";
inline constexpr const char* kCouldNotRead = "File could not be read ";
inline constexpr const char* kEncoding = "Encoding ";
inline constexpr const char* kDecoding = "Decoding ";
inline constexpr const char* kWarning = "Warning : ";
}  // namespace texts

}  // namespace tavrel
