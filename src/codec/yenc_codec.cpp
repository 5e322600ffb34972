#include "codec/yenc_codec.h"

#include <cstdlib>

#include "codec/line_codec.h"
#include "codec/path_registry.h"
#include "codec/yenc_codec_paths.h"

namespace tavrel {

namespace {

// The classic line codec's order, fastest last, and one more.
#if defined(TAVREL_X86_PATHS)
constexpr PathRegistry<YencCodec, 4> kYencPaths({&kScalarYencCodec, &kSsse3YencCodec,
                                                 &kAvx2YencCodec, &kAvx512YencCodec});
#else
constexpr PathRegistry<YencCodec, 1> kYencPaths({&kScalarYencCodec});
#endif

// The path TAVREL_CODEC names when this codec has it (avx512 is this codec's alone), else the
// classic codec's choice, whose notice speaks for every codec; unset, the fastest this machine
// runs.
const YencCodec& ChooseYencPath() {
    const char* forced = std::getenv("TAVREL_CODEC");
    if (forced == nullptr || *forced == '\0') {
        return *ChoosePath<YencCodec>(nullptr, kYencPaths.All()).codec;
    }
    if (const YencCodec* named = kYencPaths.Find(forced)) return *named;
    return kYencPaths.FindOrReference(ActiveLineCodec().name);
}

}  // namespace

const YencCodec& ActiveYencCodec() {
    static const YencCodec& chosen = ChooseYencPath();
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
