// Path splitting and joining as the user sees paths.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel::platform {
namespace {

// A path, and the folder and name it should split into.
struct SplitRow {
    std::string path;
    std::string folder;
    std::string name;
};

class PathSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(PathSplit, FolderAndNameJoinBackToThePath) {
    const SplitRow& row = GetParam();
    EXPECT_EQ(row.folder, FolderOf(row.path)) << row.path;
    EXPECT_EQ(row.name, FileNameOf(row.path)) << row.path;
    // Joining the two gives the path again, the root folder included.
    EXPECT_EQ(row.path, JoinPath(row.folder, row.name)) << row.path;
}

// A bare name has an empty folder, the root folder stays "/", a trailing slash leaves an empty
// name, and a backslash is an ordinary byte, not a separator.
INSTANTIATE_TEST_SUITE_P(Paths, PathSplit,
                         ::testing::Values(SplitRow{"photo.jpg", "", "photo.jpg"},
                                           SplitRow{"a/photo.jpg", "a", "photo.jpg"},
                                           SplitRow{"/photo.jpg", "/", "photo.jpg"},
                                           SplitRow{"/home/u/my file", "/home/u", "my file"},
                                           SplitRow{"../x", "..", "x"}, SplitRow{"dir/", "dir", ""},
                                           SplitRow{"a\\b", "", "a\\b"}));  // '\\' is a byte

// JoinPath adds a slash only when the folder does not already end in one, and an empty folder
// gives the name alone.
TEST(PathJoin, AFolderEndingInASlashGetsNoSecond) {
    EXPECT_EQ("out/x.uue", JoinPath("out/", "x.uue"));
    EXPECT_EQ("out/x.uue", JoinPath("out", "x.uue"));
    EXPECT_EQ("x.uue", JoinPath("", "x.uue"));
}

}  // namespace
}  // namespace tavrel::platform
