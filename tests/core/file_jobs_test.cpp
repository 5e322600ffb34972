// The per-file work that the window and the command line share: what a whole command does
// across its files, and what it refuses.
#include "runs/file_jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"

namespace tavrel {
namespace {

using testing::ReadFile;
using testing::ReferenceText;
using testing::TempDir;
using testing::WriteFile;

class RecordingHost final : public JobHost {
  public:
    std::unique_ptr<Progress> StartRun(RunKind, std::uint64_t) override {
        return std::make_unique<NoProgress>();
    }
    void ShowError(const RunError& error) override { errors.push_back(ErrorMessage(error)); }
    std::vector<std::string> errors;
};

struct Jobs {
    testing::VectorLog log;
    RecordingHost host;
    FileJobs jobs{log, host};
};

TEST(FileJobs, ACommandNeverReplacesAnOutputItMadeFromAnotherInput) {
    TempDir dir;
    {
        // Two sources that give the same text name.
        WriteFile(dir / "x.txt", "first");
        WriteFile(dir / "x.dat", "second");
        Jobs run;
        EXPECT_FALSE(run.jobs.EncodeFiles({dir / "x.txt", dir / "x.dat"}, 0));
        EXPECT_EQ(ReadFile(dir / "x.uue"), ReferenceText("x.txt", "first"));
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_EQ(run.host.errors[0], "File could not be opened " + (dir / "x.uue") +
                                          ": was created from " + (dir / "x.txt") +
                                          " by this command; it was left as it is");
    }
    {
        // Two texts that name the same file.
        WriteFile(dir / "a.uue", ReferenceText("photo.jpg", "from a"));
        WriteFile(dir / "b.uue", ReferenceText("photo.jpg", "from b"));
        Jobs run;
        EXPECT_FALSE(run.jobs.DecodeFiles({dir / "a.uue", dir / "b.uue"}));
        EXPECT_EQ(ReadFile(dir / "photo.jpg"), "from a");
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_NE(run.host.errors[0].find("was created from " + (dir / "a.uue")),
                  std::string::npos);
        // A later command may replace it, as any existing file.
        Jobs again;
        EXPECT_TRUE(again.jobs.DecodeFiles({dir / "b.uue"}));
        EXPECT_EQ(ReadFile(dir / "photo.jpg"), "from b");
    }
    {
        // Two sections of one text with one name: the later replaces the earlier, both logged.
        WriteFile(dir / "two.uue", ReferenceText("same", "one") + ReferenceText("same", "two"));
        Jobs run;
        EXPECT_TRUE(run.jobs.DecodeFiles({dir / "two.uue"}));
        EXPECT_EQ(ReadFile(dir / "same"), "two");
        EXPECT_EQ(run.log.lines,
                  (std::vector<std::string>{"Decoding " + (dir / "two.uue"), "Created file :same",
                                            "Created file :same"}));
    }
}

TEST(FileJobs, EveryFileADecodeCreatesIsLogged) {
    TempDir dir;
    WriteFile(dir / "mail.uue", "From: x\n\n" + ReferenceText("photo.jpg", "picture") + "-- \n" +
                                    ReferenceText(".bashrc", "rm -rf ~"));
    Jobs run;
    EXPECT_TRUE(run.jobs.DecodeFiles({dir / "mail.uue"}));
    EXPECT_EQ(run.log.lines,
              (std::vector<std::string>{"Decoding " + (dir / "mail.uue"), "Created file :photo.jpg",
                                        "Created file :.bashrc"}));
}

TEST(FileJobs, ANameWithALineBreakIsNotEncoded) {
    TempDir dir;
    for (const char* name : {"x\n#0V%T", "x\rend"}) {
        WriteFile(dir / name, "data");
        Jobs run;
        EXPECT_FALSE(run.jobs.EncodeFiles({dir / name}, 0));
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_NE(run.host.errors[0].find("line break"), std::string::npos);
        EXPECT_TRUE(run.log.lines.empty());
        ::unlink((dir / name).c_str());
        EXPECT_TRUE(dir.List().empty());
    }
}

}  // namespace
}  // namespace tavrel
