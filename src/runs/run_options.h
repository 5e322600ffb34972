#pragma once

#include <cstddef>
#include <cstdint>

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

// The size of the blocks a run reads and writes for an input of `input_size` bytes (0 when
// unknown): a sixteenth of the input, between 64 KiB (or block_bytes, if smaller) and
// block_bytes. Each read or write costs several microseconds however large it is, and each
// page of a buffer costs a fault the first time it is touched: for a small input the faults
// weigh more, for a large one the calls.
std::size_t IoBlockBytes(const RunOptions& options, std::uint64_t input_size);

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
