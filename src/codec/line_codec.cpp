#include "codec/line_codec.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "codec/line_codec_paths.h"

namespace tavrel {

namespace {

// Fastest last; the automatic choice takes the last supported entry.
#if defined(TAVREL_X86_PATHS)
const std::array<const LineCodec*, 3> kAllCodecs = {&kScalarCodec, &kSsse3Codec, &kAvx2Codec};
#else
const std::array<const LineCodec*, 1> kAllCodecs = {&kScalarCodec};
#endif

const LineCodec& ChooseCodec() {
    if (const char* forced = std::getenv("TAVREL_CODEC")) {
        if (const LineCodec* codec = FindLineCodec(forced)) return *codec;
    }
    const LineCodec* best = &kScalarCodec;
    for (const LineCodec* codec : kAllCodecs) {
        if (codec->supported()) best = codec;
    }
    return *best;
}

}  // namespace

const LineCodec& ActiveLineCodec() {
    static const LineCodec& chosen = ChooseCodec();
    return chosen;
}

std::span<const LineCodec* const> AllLineCodecs() {
    return kAllCodecs;
}

const LineCodec& ScalarLineCodec() {
    return kScalarCodec;
}

const LineCodec* FindLineCodec(std::string_view name) {
    for (const LineCodec* codec : kAllCodecs) {
        if (name == codec->name && codec->supported()) return codec;
    }
    return nullptr;
}

}  // namespace tavrel
