// Runs each fuzz target over its seeds, its regression fixtures and, where it reads texts,
// the shared corpus of foreign inputs. A target that finds a fault aborts with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_target.h"

// The row macro below refers to TavrelFuzz_ followed by the target's name, so each target in the
// rows needs its declaration here.
TAVREL_FUZZ_DECLARE(decode_run);
TAVREL_FUZZ_DECLARE(line_reader);
TAVREL_FUZZ_DECLARE(line_codec);
TAVREL_FUZZ_DECLARE(base64_codec);
TAVREL_FUZZ_DECLARE(yenc_codec);
TAVREL_FUZZ_DECLARE(round_trip);
TAVREL_FUZZ_DECLARE(mail_header);
TAVREL_FUZZ_DECLARE(message_scanner);
TAVREL_FUZZ_DECLARE(set_finder);

namespace tavrel::fuzz {

namespace {

namespace fs = std::filesystem;

// One test instance. The target's name is used for the test's name, for its seeds and regressions
// folders and for the trace line. The row also holds the function that is called, and whether the
// shared corpus is fed to it as well.
struct ReplayRow {
    const char* target;
    TargetFunction function;
    bool with_shared_corpus;
};

// A row of the target `name` (its TavrelFuzz_ function).
#define TAVREL_REPLAY_ROW(name, with_shared_corpus) \
    (ReplayRow{#name, TavrelFuzz_##name, with_shared_corpus})

// GoogleTest finds this overload by argument-dependent lookup, so messages about a parameter show
// the target's name rather than the struct's raw bytes.
void PrintTo(const ReplayRow& row, std::ostream* out) {
    *out << row.target;
}

class FuzzReplay : public ::testing::TestWithParam<ReplayRow> {};

// Gathers every regular file at any depth below the folder, in the directory iterator's order. A
// folder that is missing, or is not a directory, gives an empty list instead of an exception.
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
    const TargetFunction target = row.function;
    const fs::path fuzz_dir = TAVREL_FUZZ_DIR;
    std::vector<fs::path> files = FilesBelow(fuzz_dir / "seeds" / row.target);
    // Seeds are required and their absence ends this test. Regression folders may be missing and
    // then add nothing.
    ASSERT_FALSE(files.empty()) << "no seeds for " << row.target;
    for (const fs::path& path : FilesBelow(fuzz_dir / "regressions" / row.target))
        files.push_back(path);
    if (row.with_shared_corpus) {
        ASSERT_TRUE(fs::is_directory(TAVREL_CORPUS_DIR))
            << TAVREL_CORPUS_DIR << ": the shared corpus is needed";
        for (const fs::path& path : FilesBelow(TAVREL_CORPUS_DIR)) files.push_back(path);
    }
    // Each file is read whole in binary mode, so carriage returns and NUL bytes reach the target
    // unchanged.
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Printed first, so that an abort names the input.
        std::fprintf(stderr, "%s < %s\n", row.target, path.c_str());
        // The target's return value is not checked. Only an abort inside the target fails the run,
        // and by then the trace line above has named the file.
        target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

// Six of the nine rows also get the shared corpus; line_codec, round_trip and set_finder get only
// their own files. Tests are named after the target, for example
// Targets/FuzzReplay.SeedsAndFindingsPass/decode_run.
INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzReplay,
    ::testing::Values(TAVREL_REPLAY_ROW(decode_run, true), TAVREL_REPLAY_ROW(line_reader, true),
                      TAVREL_REPLAY_ROW(line_codec, false), TAVREL_REPLAY_ROW(base64_codec, true),
                      TAVREL_REPLAY_ROW(yenc_codec, true), TAVREL_REPLAY_ROW(round_trip, false),
                      TAVREL_REPLAY_ROW(mail_header, true),
                      TAVREL_REPLAY_ROW(message_scanner, true),
                      TAVREL_REPLAY_ROW(set_finder, false)),
    [](const auto& info) { return std::string(info.param.target); });

}  // namespace

}  // namespace tavrel::fuzz
