// The line codec paths this machine supports, by name, for tests that run over each of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/line_codec.h"

namespace tavrel {

inline std::vector<std::string> SupportedPathNames() {
    std::vector<std::string> names;
    for (const LineCodec* codec : AllLineCodecs()) {
        if (codec->supported()) names.emplace_back(codec->name);
    }
    return names;
}

// Test names end in the path's name: .../avx2.
inline std::string PathTestName(const testing::TestParamInfo<std::string>& info) {
    return info.param;
}

}  // namespace tavrel
