#include "codec/line_codec.h"

#include <cstdlib>

#include "codec/line_codec_paths.h"

namespace tavrel {

namespace {

#if defined(TAVREL_X86_PATHS)
constexpr PathRegistry<LineCodec, 3> kLinePaths({&kScalarCodec, &kSsse3Codec, &kAvx2Codec});
#else
constexpr PathRegistry<LineCodec, 1> kLinePaths({&kScalarCodec});
#endif

const LineCodecChoice& ActiveChoice() {
    static const LineCodecChoice choice =
        ChooseLineCodec(std::getenv("TAVREL_CODEC"), kLinePaths.All());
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
