// yEnc texts that Tavrel writes, decoded by UUDeview (an independent peer): single texts and
// sets given in any order decode to the bytes they were made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runs/file_jobs.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::RandomBytes;
using testing::ReadFile;
using testing::RecordingHost;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

bool EncodeYenc(const std::string& path, int part_kb) {
    JobOptions options;
    options.form = EncodeForm::kYenc;
    return testing::RunJobs(options,
                            [&](FileJobs& jobs) { return jobs.EncodeFiles({path}, part_kb); })
        .complete;
}

// Decodes `texts` with UUDeview into `folder`, without questions.
int Uudeview(const std::vector<std::string>& texts, const std::string& folder) {
    std::string command = "uudeview -i -o -q -n -p " + ShellQuote(folder + "/");
    for (const std::string& text : texts) command += " " + ShellQuote(text);
    return RunCommand(command + " </dev/null >/dev/null 2>&1").status;
}

// A text as news carries it: an article's headers before it. UUDeview finds no yEnc data in a
// bare text of less than about 2 KB, its own included, so the small sizes travel this way.
void AsArticle(const std::string& path) {
    WriteFile(path, "From: a@example.org\nSubject: data.bin\n\n" + ReadFile(path));
}

TEST(YencInterop, UudeviewDecodesSingleTexts) {
    if (!testing::HaveCommand("uudeview")) GTEST_SKIP() << "uudeview is not installed";
    for (const std::size_t size : {0, 1, 128, 129, 1000, 2500, 65536, (3 << 20) + 7}) {
        TempDir dir;
        const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size + 1));
        WriteFile(dir / "data.bin", data);
        ASSERT_TRUE(EncodeYenc(dir / "data.bin", 0));
        if (size < 2500) AsArticle(dir / "data.yenc");
        TempDir out;
        EXPECT_EQ(0, Uudeview({dir / "data.yenc"}, out.path())) << size;
        if (size == 0) continue;  // UUDeview writes no file of no bytes
        EXPECT_TRUE(ReadFile(out / "data.bin") == data) << size;
    }
}

TEST(YencInterop, UudeviewJoinsSetsGivenInAnyOrder) {
    if (!testing::HaveCommand("uudeview")) GTEST_SKIP() << "uudeview is not installed";
    struct Row {
        std::size_t size;
        int kb;
        std::size_t parts;
    };
    for (const Row& row : {Row{5000, 1, 6}, Row{300000, 100, 3}, Row{(2 << 20) + 3, 64, 33}}) {
        TempDir dir;
        const std::string data = RandomBytes(row.size, static_cast<std::uint32_t>(row.size));
        WriteFile(dir / "data.bin", data);
        ASSERT_TRUE(EncodeYenc(dir / "data.bin", row.kb));
        std::vector<std::string> parts;
        for (std::size_t part = 1; part <= row.parts; ++part) {
            parts.push_back(dir / ("data" + std::string(part < 10 ? "0" : "") +
                                   std::to_string(part) + ".yenc"));
            ASSERT_TRUE(testing::Exists(parts.back())) << parts.back();
            if (row.kb == 1) AsArticle(parts.back());
        }
        std::reverse(parts.begin(), parts.end());
        std::rotate(parts.begin(), parts.begin() + 1, parts.end());
        TempDir out;
        EXPECT_EQ(0, Uudeview(parts, out.path())) << row.size;
        EXPECT_TRUE(ReadFile(out / "data.bin") == data) << row.size;
    }
}

}  // namespace
}  // namespace tavrel
