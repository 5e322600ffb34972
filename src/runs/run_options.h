#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrel {

struct LineCodec;
struct Base64Codec;
struct YencCodec;
class OutputLedger;
class ReplaceQuestion;
class OutputTarget;

// How a run paces itself, and what a decode keeps when its input fails. A run asks for Cancel once
// per chunk of lines and advances the progress by the chunk's line count; a chunk of one line gives
// a query and a step per line.
struct RunOptions {
    std::size_t chunk_lines = 16384;
    // Size of the blocks read from the input.
    std::size_t block_bytes = std::size_t{1} << 20;
    // The bulk line path; nullptr takes ActiveLineCodec(). Tests set it to run every path.
    const LineCodec* line_codec = nullptr;
    // The same for base64 sections; nullptr takes ActiveBase64Codec().
    const Base64Codec* base64_codec = nullptr;
    // The same for yEnc sections; nullptr takes ActiveYencCodec().
    const YencCodec* yenc_codec = nullptr;
    // The text is the parts of one yEnc file, in the order of their ranges (Decode Multipart):
    // each section that goes on where the one before it ended, of the same name and size, adds
    // to the same output, and the whole file's CRC-32 is checked at the end.
    bool join_yenc_parts = false;
    // What a decode does with a section left open when its input fails to be read: keep it,
    // marked incomplete (a single text), or drop it (a join, which must not create a file
    // from parts it could not read to their end).
    bool keep_section_on_read_error = true;
    // The outputs made earlier by the same command, which this run must not replace; none
    // for a run on its own.
    OutputLedger* ledger = nullptr;
    // The one output the user named (tavrel-cli -o): a decode writes its first section there
    // and leaves the others; an encode writes its text there.
    OutputTarget* target = nullptr;
    // Asked before a finished output replaces a file that the command did not make; none: it
    // replaces it.
    ReplaceQuestion* replace_question = nullptr;
};

// The size of the blocks a run reads and writes for an input of `input_size` bytes (0 when
// unknown): a sixteenth of the input, between 64 KiB (or block_bytes, if smaller) and
// block_bytes. Each read or write costs several microseconds however large it is, and each
// page of a buffer costs a fault the first time it is touched: for a small input the faults
// weigh more, for a large one the calls.
std::size_t IoBlockBytes(const RunOptions& options, std::uint64_t input_size);

}  // namespace tavrel
