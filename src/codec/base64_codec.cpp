#include "codec/base64_codec.h"

#include "codec/base64_codec_paths.h"
#include "codec/line_codec.h"
#include "codec/path_registry.h"

namespace tavrel {

namespace {

// The classic line codec's order, fastest last.
#if defined(TAVREL_X86_PATHS)
constexpr PathRegistry<Base64Codec, 3> kBase64Paths({&kScalarBase64Codec, &kSsse3Base64Codec,
                                                     &kAvx2Base64Codec});
#else
constexpr PathRegistry<Base64Codec, 1> kBase64Paths({&kScalarBase64Codec});
#endif

}  // namespace

const Base64Codec& ActiveBase64Codec() {
    // The classic codec's choice has read TAVREL_CODEC; its notice speaks for both.
    static const Base64Codec& chosen = kBase64Paths.FindOrReference(ActiveLineCodec().name);
    return chosen;
}

std::span<const Base64Codec* const> AllBase64Codecs() {
    return kBase64Paths.All();
}

const Base64Codec& ScalarBase64Codec() {
    return kBase64Paths.Reference();
}

const Base64Codec* FindBase64Codec(std::string_view name) {
    return kBase64Paths.Find(name);
}

}  // namespace tavrel
