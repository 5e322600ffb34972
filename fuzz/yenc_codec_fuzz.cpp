// Every yEnc path against the reference path, on the same input:
// - encoding the input cut into calls of random sizes, from a random column, must give the
//   reference's text for the same cuts and leave the same column;
// - the bulk decode of the input as a text, and of a yEnc text made of it with the odd fault
//   (a lone '=', '==', a carriage return, a dot or a keyword line where a body character was),
//   must take the same lines and characters and give the same bytes.
// Buffers are exactly as large as the contracts say, so a path that reads or writes past them
// is caught by the address sanitizer; a decode's output is filled beforehand, so a write past
// the bytes it reports shows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/yenc_codec.h"
#include "fuzz_support.h"
#include "fuzz_target.h"

namespace {

using namespace tavrel;
using namespace tavrel::fuzz;

// --- encoding ----------------------------------------------------------------------------

std::string EncodeInCalls(const YencCodec& codec, const std::uint8_t* data,
                          const std::vector<std::size_t>& cuts, bool final,
                          YencEncodeState& state) {
    std::string text;
    std::size_t from = 0;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        const std::size_t n = cuts[c] - from;
        const auto out = std::make_unique_for_overwrite<char[]>(YencEncodeBound(n));
        const std::size_t written =
            codec.encode(data + from, n, out.get(), state, final && c + 1 == cuts.size());
        FUZZ_CHECK(written <= YencEncodeBound(n));
        FUZZ_CHECK(state.column < kYencLineChars);
        text.append(out.get(), written);
        from = cuts[c];
    }
    return text;
}

void CheckEncode(const std::uint8_t* data, std::size_t size, Rng& rng) {
    // The ends of the calls: a few large pieces or many small ones, an empty one now and then.
    std::vector<std::size_t> cuts;
    const std::size_t most = rng.Below(2) == 0 ? 8 : 300;
    for (std::size_t at = 0; at < size;) {
        at = std::min(size, at + (rng.Below(16) == 0 ? 0 : 1 + rng.Below(most)));
        cuts.push_back(at);
    }
    if (cuts.empty() || rng.Below(8) == 0) cuts.push_back(size);
    const std::size_t column = rng.Below(kYencLineChars);
    const bool final = rng.Below(4) != 0;
    YencEncodeState want_state{column};
    const std::string want = EncodeInCalls(ScalarYencCodec(), data, cuts, final, want_state);
    for (const YencCodec* codec : AllYencCodecs()) {
        if (!codec->supported() || codec == &ScalarYencCodec()) continue;
        YencEncodeState state{column};
        FUZZ_CHECK(EncodeInCalls(*codec, data, cuts, final, state) == want);
        FUZZ_CHECK(state.column == want_state.column);
    }
}

// --- bulk decoding -----------------------------------------------------------------------

struct Bulk {
    YencLinesDone done;
    std::string bytes;
};

// A bulk decode of a copy of the text in a buffer of exactly its size, into an output of
// exactly the room the contract asks for (as many bytes as the text has characters).
Bulk DecodeBulk(const YencCodec& codec, std::string_view text, std::size_t max_lines) {
    const auto src = std::make_unique_for_overwrite<char[]>(text.size());
    if (!text.empty()) std::memcpy(src.get(), text.data(), text.size());
    std::vector<unsigned char> dst(text.size(), 0xA5);
    Bulk bulk;
    bulk.done = codec.decode_lines(src.get(), text.size(), max_lines, dst.data());
    FUZZ_CHECK(bulk.done.written <= bulk.done.consumed && bulk.done.consumed <= text.size());
    FUZZ_CHECK(bulk.done.lines <= max_lines);
    // What lies past the bytes is scratch; a write past the room shows in the sanitized build.
    bulk.bytes.assign(reinterpret_cast<const char*>(dst.data()), bulk.done.written);
    return bulk;
}

void CheckBulk(std::string_view text, std::size_t max_lines) {
    const Bulk want = DecodeBulk(ScalarYencCodec(), text, max_lines);
    for (const YencCodec* codec : AllYencCodecs()) {
        if (!codec->supported() || codec == &ScalarYencCodec()) continue;
        const Bulk got = DecodeBulk(*codec, text, max_lines);
        FUZZ_CHECK(got.done.lines == want.done.lines);
        FUZZ_CHECK(got.done.consumed == want.done.consumed);
        FUZZ_CHECK(got.done.written == want.done.written);
        FUZZ_CHECK(got.bytes == want.bytes);
    }
}

// The input as the reference encodes it (so the decoders run long before they stop), with a
// few faults put where body characters were.
std::string MostlyYenc(const std::uint8_t* data, std::size_t size, Rng& rng) {
    std::string text(YencEncodeBound(size), '\0');
    YencEncodeState state;
    text.resize(ScalarYencCodec().encode(data, size, text.data(), state, true));
    if (rng.Below(4) == 0) {
        // LF alone for some line ends.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 1)) {
            if (rng.Below(3) == 0) text.erase(at, 1);
        }
    }
    static constexpr std::string_view kFaults[] = {"=", "==", "=\r", "\r", "\n", ".", "=y", "\0"};
    for (std::size_t k = rng.Below(4); k > 0 && !text.empty(); --k) {
        const std::string_view fault = kFaults[rng.Below(std::size(kFaults))];
        text.replace(rng.Below(text.size()), std::min<std::size_t>(fault.size(), 1), fault);
    }
    return text;
}

}  // namespace

TAVREL_FUZZ_TARGET(yenc_codec)(const std::uint8_t* data, std::size_t size) {
    Rng rng(HashBytes(data, size));
    CheckEncode(data, size, rng);
    const std::size_t max_lines = rng.Below(3) == 0 ? rng.Below(40) : size;
    CheckBulk(std::string_view(reinterpret_cast<const char*>(data), size), max_lines);
    CheckBulk(MostlyYenc(data, size, rng), max_lines);
    return 0;
}
