// Runs each fuzz target over its seeds, its regression fixtures and, where it reads texts,
// the shared corpus of foreign inputs. A target that finds a fault aborts with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace tavrel::fuzz {

namespace {
std::map<std::string, TargetFunction>& Registry() {
    static std::map<std::string, TargetFunction> targets;
    return targets;
}
}  // namespace

bool RegisterTarget(const char* name, TargetFunction function) {
    Registry()[name] = function;
    return true;
}

TargetFunction FindTarget(const char* name) {
    const auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

namespace {

namespace fs = std::filesystem;

struct ReplayRow {
    const char* target;
    bool with_shared_corpus;
};

void PrintTo(const ReplayRow& row, std::ostream* out) {
    *out << row.target;
}

class FuzzReplay : public ::testing::TestWithParam<ReplayRow> {};

std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

TEST_P(FuzzReplay, SeedsAndFindingsPass) {
    const ReplayRow row = GetParam();
    const TargetFunction target = FindTarget(row.target);
    ASSERT_NE(target, nullptr) << row.target;
    const fs::path fuzz_dir = TAVREL_FUZZ_DIR;
    std::vector<fs::path> files = FilesBelow(fuzz_dir / "seeds" / row.target);
    ASSERT_FALSE(files.empty()) << "no seeds for " << row.target;
    for (const fs::path& path : FilesBelow(fuzz_dir / "regressions" / row.target))
        files.push_back(path);
    if (row.with_shared_corpus) {
        ASSERT_TRUE(fs::is_directory(TAVREL_CORPUS_DIR))
            << TAVREL_CORPUS_DIR << ": the shared corpus is needed";
        for (const fs::path& path : FilesBelow(TAVREL_CORPUS_DIR)) files.push_back(path);
    }
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Printed first, so that an abort names the input.
        std::fprintf(stderr, "%s < %s\n", row.target, path.c_str());
        target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzReplay,
    ::testing::Values(ReplayRow{"decode_run", true}, ReplayRow{"line_reader", true},
                      ReplayRow{"line_codec", false}, ReplayRow{"base64_codec", true},
                      ReplayRow{"yenc_codec", true}, ReplayRow{"round_trip", false},
                      ReplayRow{"mail_header", true}, ReplayRow{"message_scanner", true},
                      ReplayRow{"set_finder", false}),
    [](const auto& info) { return std::string(info.param.target); });

}  // namespace

}  // namespace tavrel::fuzz
