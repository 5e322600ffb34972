#include "codec/base64_codec.h"

#include <array>

#include "codec/base64_codec_paths.h"
#include "codec/line_codec.h"

namespace tavrel {

namespace {

// The classic line codec's order, fastest last.
#if defined(TAVREL_X86_PATHS)
const std::array<const Base64Codec*, 3> kBase64Codecs = {&kScalarBase64Codec, &kSsse3Base64Codec,
                                                         &kAvx2Base64Codec};
#else
const std::array<const Base64Codec*, 1> kBase64Codecs = {&kScalarBase64Codec};
#endif

const Base64Codec& ChooseBase64Codec() {
    // The classic codec's choice has read TAVREL_CODEC; its notice speaks for both.
    const Base64Codec* codec = FindBase64Codec(ActiveLineCodec().name);
    return codec ? *codec : kScalarBase64Codec;
}

}  // namespace

const Base64Codec& ActiveBase64Codec() {
    static const Base64Codec& chosen = ChooseBase64Codec();
    return chosen;
}

std::span<const Base64Codec* const> AllBase64Codecs() {
    return kBase64Codecs;
}

const Base64Codec& ScalarBase64Codec() {
    return kScalarBase64Codec;
}

const Base64Codec* FindBase64Codec(std::string_view name) {
    for (const Base64Codec* codec : kBase64Codecs) {
        if (name == codec->name && codec->supported()) return codec;
    }
    return nullptr;
}

}  // namespace tavrel
