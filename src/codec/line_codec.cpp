/*
 * Chooses once which bulk line path runs, from the TAVREL_CODEC variable and the paths this build
 * has, and hands out that choice and its notice. ActiveLineCodec and ActiveCodecNotice read the
 * same static choice, made on the first call to either. ChooseActive wraps the shared ChoosePath:
 * a name that matches no line path but names a yEnc path gets a notice about yEnc in place of the
 * "no such codec path" line.
 */
#include "codec/line_codec.h"

#include <cstdlib>
#include <string>

#include "codec/line_codec_paths.h"
#include "codec/yenc_codec.h"

namespace tavrel {

namespace {

#if defined(TAVREL_X86_PATHS)
// Reference first, fastest last: ChoosePath keeps the last supported entry, so this order makes
// the fastest supported path the default.
constexpr PathRegistry<LineCodec, 3> kLinePaths({&kScalarCodec, &kSsse3Codec, &kAvx2Codec});
#else
constexpr PathRegistry<LineCodec, 1> kLinePaths({&kScalarCodec});
#endif

// The choice, and the notice for every codec: a name that only the yEnc codec has is said to
// be so (or, where the processor lacks it, what runs instead).
LineCodecChoice ChooseActive(const char* forced) {
    LineCodecChoice choice = ChooseLineCodec(forced, kLinePaths.All());
    if (forced == nullptr || *forced == '\0') return choice;
    const std::string name = forced;
    // A name among the line paths keeps ChoosePath's message as it is: empty when the path is
    // supported, the "lacks" line otherwise.
    for (const LineCodec* path : kLinePaths.All()) {
        if (name == path->name) return choice;
    }
    for (const YencCodec* path : AllYencCodecs()) {
        if (name != path->name) continue;
        // A supported yEnc path gets a notice naming the line path in use; an unsupported one gets
        // the message of the yEnc paths' own choice.
        choice.message = path->supported() ? "tavrel: TAVREL_CODEC=" + name +
                                                 ": a path of the yEnc codec alone; the other "
                                                 "forms use " +
                                                 choice.codec->name
                                           : ChoosePath(forced, AllYencCodecs()).message;
    }
    return choice;
}

const LineCodecChoice& ActiveChoice() {
    // A function-local static is initialised once, thread-safely, so the environment is read only
    // on first use.
    static const LineCodecChoice choice = ChooseActive(std::getenv("TAVREL_CODEC"));
    return choice;
}

}  // namespace

LineCodecChoice ChooseLineCodec(const char* forced, std::span<const LineCodec* const> paths) {
    return ChoosePath(forced, paths);
}

const LineCodec& ActiveLineCodec() {
    return *ActiveChoice().codec;
}

const std::string& ActiveCodecNotice() {
    return ActiveChoice().message;
}

std::span<const LineCodec* const> AllLineCodecs() {
    return kLinePaths.All();
}

const LineCodec& ScalarLineCodec() {
    return kLinePaths.Reference();
}

const LineCodec* FindLineCodec(std::string_view name) {
    return kLinePaths.Find(name);
}

}  // namespace tavrel
