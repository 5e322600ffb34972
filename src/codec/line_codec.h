// Bulk line work: whole 45-byte blocks to full body lines, and runs of standard body lines
// back to bytes. The scalar path is the reference; faster paths for particular instruction
// sets sit behind the same table and must give the same bytes on every input.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "codec/path_registry.h"

namespace tavrel {

struct LineCodec {
    // A short lowercase name: "scalar", "ssse3", "avx2", ...
    const char* name;

    // Encodes `blocks` whole blocks of 45 bytes from src into blocks * 62 characters of
    // full body lines ("M", 60 characters, "\n") at dst.
    void (*encode_blocks)(const unsigned char* src, std::size_t blocks, char* dst);

    // Decodes standard body lines from the start of src[0, len): "M", 60 characters in
    // 0x20..0x60, then "\n" or "\r\n". Stops before the first line that is not standard, that
    // is not wholly inside src, or after max_lines lines. Writes 45 bytes a line to dst, sets
    // *consumed to the characters taken (line ends included) and returns the lines decoded.
    std::size_t (*decode_lines)(const char* src, std::size_t len, std::size_t max_lines,
                                unsigned char* dst, std::size_t* consumed);

    // True when this machine can run the path.
    bool (*supported)();
};

// The path used by the runs: the fastest supported one, chosen once on first use (thread
// safe). The environment variable TAVREL_CODEC=<name> forces a path, for tests and
// benchmarks; an unknown or unsupported name falls back to the automatic choice, and
// ActiveCodecNotice says so (see ChooseLineCodec). The base64 codec takes the path of the
// same name, so one variable forces both and there is one notice for the two.
const LineCodec& ActiveLineCodec();

// The line (without its line end) that tells the user the TAVREL_CODEC value was not
// honoured and what runs instead, or empty; it belongs to the same choice as ActiveLineCodec.
// The codec writes nothing itself: the program that owns standard error writes this line
// once, as its first run starts.
const std::string& ActiveCodecNotice();

// What a TAVREL_CODEC value chooses among `paths` (reference first, fastest last). `forced` is
// the variable's value, nullptr or empty when it is not set. The choice is the named path when
// it is among `paths` and supported, else the last supported one; `message` is empty, or the
// line (without its line end) that tells the user a forced name was not honoured and what
// runs instead, e.g. "tavrel: TAVREL_CODEC=avx2: this processor lacks AVX2; using ssse3".
using LineCodecChoice = PathChoice<LineCodec>;
LineCodecChoice ChooseLineCodec(const char* forced, std::span<const LineCodec* const> paths);

// Every path this build knows, the reference first.
std::span<const LineCodec* const> AllLineCodecs();

// The reference path.
const LineCodec& ScalarLineCodec();

// The named path if this build has it and the machine supports it, else nullptr.
const LineCodec* FindLineCodec(std::string_view name);

}  // namespace tavrel
