// An output that holds only part of what it should, where the user already has a file of its
// name, met by the faults of the main table: the user's file stays as it was, the part is kept
// beside it under a free name, and where even that fails the folder is left as it was. Seen
// through the output file itself, for the output names of all four commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "fault_scene.h"
#include "platform/output_file.h"
#include "platform/test_hooks.h"

namespace tavrel::faults {

void PrintTo(Op op, std::ostream* out);  // with the main table

namespace {

using ::testing::HasSubstr;

enum class Fault { kNone, kNamedTemporary, kBesideTaken, kNoNameBeside, kDiskFull };

struct Row {
    const char* name;
    Fault fault;
    std::string told;    // "" where the part must be kept
    std::string suffix;  // the name it is kept under: the output's name and this
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const Row kRows[] = {
    {"OverExisting", Fault::kNone, "", ".incomplete"},
    {"OverExistingNoProc", Fault::kNamedTemporary, "", ".incomplete"},
    {"BesideTaken", Fault::kBesideTaken, "", ".incomplete.1"},
    {"NoNameBeside", Fault::kNoNameBeside, "File name too long", ""},
    {"DiskFull", Fault::kDiskFull, "No space left on device", ""},
};

class IncompleteOutput : public ::testing::TestWithParam<std::tuple<Row, Op>> {};

TEST_P(IncompleteOutput, NeverReplacesTheUsersFile) {
    const auto& [row, op] = GetParam();
    Scene scene(op, DataSize::kMedium);
    const bool mounted = row.fault == Fault::kDiskFull && scene.MountWork();
    scene.WriteInputs();
    // The longest name the system allows leaves no room for a name beside it.
    const std::string name = row.fault == Fault::kNoNameBeside
                                 ? std::string(NAME_MAX - 4, 'n') + ".uue"
                                 : scene.ObstacleName();
    const std::string existing = scene.Work() + "/" + name;
    WriteFile(existing, "The user's older file of the output's name.\n");
    if (row.fault == Fault::kBesideTaken)
        WriteFile(existing + ".incomplete", "An incomplete file kept before.\n");
    const std::string part = scene.Data().substr(0, scene.Data().size() / 2);
    std::optional<platform::hooks::ScopedWriteFailure> disk_full;
    if (row.fault == Fault::kDiskFull) {
        if (mounted) {
            ASSERT_TRUE(scene.LimitWorkSpace(part.size() / 4));
        } else {
            disk_full.emplace(part.size() / 4, ENOSPC);
        }
    }
    const platform::hooks::ScopedNamedTemporaries named(row.fault == Fault::kNamedTemporary);
    const Snapshot before = scene.Take();

    std::optional<platform::FileError> error;
    std::string used;
    if (auto out = platform::OutputFile::Create(scene.Work(), name, {}, 0600); !out) {
        error = out.Error();
    } else if (auto written = out->Write(part.data(), part.size()); !written) {
        error = written.Error();
    } else if (auto committed = out->CommitIncomplete(); !committed) {
        error = committed.Error();
    } else {
        used = *committed;
    }
    const Snapshot after = scene.Take();

    if (!row.told.empty()) {
        ASSERT_TRUE(error) << "the failure was shown as success";
        EXPECT_THAT(error->Describe(), HasSubstr(row.told));
        EXPECT_THAT(error->Describe(), HasSubstr(name));
        EXPECT_EQ(before, after) << "the folder was changed";
        return;
    }
    ASSERT_FALSE(error) << error->Describe();
    EXPECT_EQ(existing + row.suffix, used);
    EXPECT_EQ(part, ReadFile(used).value_or(""));
    struct stat st {};
    ASSERT_EQ(0, ::stat(used.c_str(), &st));
    EXPECT_EQ(platform::ModeForNewFile(0600), st.st_mode & 07777);
    // Everything the user had is as it was; the part is the one thing added.
    for (const auto& [path, entry] : before) {
        const auto it = after.find(path);
        EXPECT_TRUE(it != after.end() && it->second == entry) << path << " was changed";
    }
    EXPECT_EQ(before.size() + 1, after.size());
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Row, Op>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + OpName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Rows, IncompleteOutput,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Op::kEncode, Op::kEncodeParts,
                                                              Op::kDecode, Op::kJoin)),
                         RowName);

}  // namespace
}  // namespace tavrel::faults
