#include "codec/yenc_codec.h"

#include "codec/line_codec.h"
#include "codec/path_registry.h"
#include "codec/yenc_codec_paths.h"

namespace tavrel {

namespace {

// The classic line codec's order, fastest last.
#if defined(TAVREL_X86_PATHS)
constexpr PathRegistry<YencCodec, 3> kYencPaths({&kScalarYencCodec, &kSsse3YencCodec,
                                                 &kAvx2YencCodec});
#else
constexpr PathRegistry<YencCodec, 1> kYencPaths({&kScalarYencCodec});
#endif

}  // namespace

const YencCodec& ActiveYencCodec() {
    // The classic codec's choice has read TAVREL_CODEC; its notice speaks for every codec.
    static const YencCodec& chosen = kYencPaths.FindOrReference(ActiveLineCodec().name);
    return chosen;
}

std::span<const YencCodec* const> AllYencCodecs() {
    return kYencPaths.All();
}

const YencCodec& ScalarYencCodec() {
    return kYencPaths.Reference();
}

const YencCodec* FindYencCodec(std::string_view name) {
    return kYencPaths.Find(name);
}

}  // namespace tavrel
