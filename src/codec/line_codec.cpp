#include "codec/line_codec.h"

#include <array>
#include <cctype>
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

const LineCodecChoice& ActiveChoice() {
    static const LineCodecChoice choice = ChooseLineCodec(std::getenv("TAVREL_CODEC"), kAllCodecs);
    return choice;
}

}  // namespace

LineCodecChoice ChooseLineCodec(const char* forced, std::span<const LineCodec* const> paths) {
    LineCodecChoice choice{paths.front(), {}};
    for (const LineCodec* codec : paths) {
        if (codec->supported()) choice.codec = codec;
    }
    if (forced == nullptr || *forced == '\0') return choice;
    const std::string_view name = forced;
    for (const LineCodec* codec : paths) {
        if (name != codec->name) continue;
        if (codec->supported()) return {codec, {}};
        std::string set;
        for (const char c : name)
            set += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        choice.message = "tavrel: TAVREL_CODEC=" + std::string(name) + ": this processor lacks " +
                         set + "; using " + choice.codec->name;
        return choice;
    }
    std::string known;
    for (const LineCodec* codec : paths)
        known += (known.empty() ? "" : ", ") + std::string(codec->name);
    choice.message = "tavrel: TAVREL_CODEC=" + std::string(name) + ": no such codec path (" +
                     known + "); using " + choice.codec->name;
    return choice;
}

const LineCodec& ActiveLineCodec() {
    return *ActiveChoice().codec;
}

const std::string& ActiveCodecNotice() {
    return ActiveChoice().message;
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
