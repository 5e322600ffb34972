// Outputs that appear only when finished: the permission bits they get, incomplete outputs kept
// beside an existing file, files the user may not write, and the temporaries a killed process
// leaves. Each runs both ways an output is prepared: as an unnamed file linked through /proc,
// and as the named temporary used where that is not possible.
#include "platform/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "test_support.h"

namespace tavrel::platform {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr uid_t kNobody = 65534;

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
    return st.st_mode & 07777;
}

// Names in the folder that are temporaries of ours.
std::vector<std::string> Temporaries(const TempDir& dir) {
    std::vector<std::string> found;
    for (const std::string& name : dir.List()) {
        if (name.rfind(".tavrel-", 0) == 0) found.push_back(name);
    }
    return found;
}

// Prepares, writes and commits `data` as `name` in the folder.
Result<void> Put(const std::string& folder, const std::string& name, const std::string& data,
                 unsigned mode = kNewFileMode) {
    auto out = OutputFile::Create(folder, name, {}, mode);
    if (!out) return out.Error();
    if (auto written = out->Write(data.data(), data.size()); !written) return written;
    return out->Commit();
}

// Runs `body` in a child process as the user nobody (or as this user when not root); the
// child's message, empty when all went as expected. Skips when nobody can't reach `folder`.
std::string AsOrdinaryUser(const std::string& folder, const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0)) {
            ::_exit(3);
        }
        if (::access(folder.c_str(), W_OK | X_OK) != 0) ::_exit(77);
        const std::string message = body();
        (void)!::write(pipe_fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "skip";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return message;
}

// Both ways of preparing an output: false through /proc, true as a named temporary.
class OutputFileTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { m_named.emplace(GetParam()); }
    void TearDown() override { m_named.reset(); }

  private:
    std::optional<hooks::ScopedNamedTemporaries> m_named;
};

std::string WayName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "NamedTemporary" : "Unnamed";
}

TEST(ProcessUmask, IsTheProcessUmask) {
    const mode_t actual = ::umask(0);
    ::umask(actual);
    EXPECT_EQ(actual, ProcessUmask());
}

TEST_P(OutputFileTest, ModesAreTheAskedBitsLessTheUmaskNeverSetIdOrSticky) {
    struct Row {
        unsigned mode;
        bool over_existing;
    };
    const Row rows[] = {{0600, false},         {0600, true},        {0755, false}, {0755, true},
                        {04755, false},        {07777, true},       {0, false},    {0444, true},
                        {kNewFileMode, false}, {kNewFileMode, true}};
    for (const Row& row : rows) {
        TempDir dir;
        const std::string path = dir / "out.bin";
        if (row.over_existing) {
            WriteFile(path, "old");
            ::chmod(path.c_str(), 04777);  // the old file's bits are not taken over
        }
        ASSERT_TRUE(Put(dir.path(), "out.bin", "new data", row.mode)) << std::oct << row.mode;
        EXPECT_EQ((row.mode & 0777) & ~ProcessUmask(), ModeOf(path)) << std::oct << row.mode;
        EXPECT_EQ("new data", ReadFile(path));
        EXPECT_EQ(std::vector<std::string>{"out.bin"}, dir.List());
    }
}

TEST_P(OutputFileTest, IncompleteOutputsNeverReplaceAnything) {
    struct Row {
        const char* what;
        std::vector<std::string> taken;  // names present at the commit; "@name" a dangling link
        std::string used;                // the name the output must take
    };
    const std::vector<Row> rows = {
        {"free name", {}, "r.pdf"},
        {"existing file", {"r.pdf"}, "r.pdf.incomplete"},
        {"first beside taken", {"r.pdf", "r.pdf.incomplete"}, "r.pdf.incomplete.1"},
        {"numbered", {"r.pdf", "r.pdf.incomplete", "r.pdf.incomplete.1"}, "r.pdf.incomplete.2"},
        {"a gap is filled", {"r.pdf", "r.pdf.incomplete.1"}, "r.pdf.incomplete"},
        {"dangling link", {"@r.pdf"}, "r.pdf.incomplete"},
        {"link beside", {"r.pdf", "@r.pdf.incomplete"}, "r.pdf.incomplete.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        auto out_created = OutputFile::Create(dir.path(), "r.pdf", {});
        ASSERT_TRUE(out_created);
        OutputFile out = std::move(*out_created);
        // What has the names is laid out after Create, as another program may do meanwhile.
        for (const std::string& name : row.taken) {
            if (name[0] == '@') {
                ASSERT_EQ(0, ::symlink("missing", (dir / name.substr(1)).c_str()));
            } else {
                WriteFile(dir / name, "user's " + name);
            }
        }
        ASSERT_TRUE(out.Write("part", 4));
        auto committed = out.CommitIncomplete();
        ASSERT_TRUE(committed);
        const std::string used = *committed;
        EXPECT_EQ(dir / row.used, used);
        EXPECT_EQ("part", ReadFile(dir / row.used));
        for (const std::string& name : row.taken) {
            if (name[0] == '@') {
                struct stat st {};
                EXPECT_EQ(0, ::lstat((dir / name.substr(1)).c_str(), &st));
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
            } else {
                EXPECT_EQ("user's " + name, ReadFile(dir / name));
            }
        }
        EXPECT_EQ(row.taken.size() + 1, dir.List().size());  // no temporary left
    }
}

TEST(NumberedName, GoesBeforeTheExtensionAndLeadingDotsStartNone) {
    const std::pair<const char*, const char*> rows[] = {{"report.pdf", "report (3).pdf"},
                                                        {"notes", "notes (3)"},
                                                        {".bashrc", ".bashrc (3)"},
                                                        {"archive.tar.gz", "archive.tar (3).gz"},
                                                        {"..x", "..x (3)"},
                                                        {"a.", "a (3)."},
                                                        {"my file.v2.txt", "my file.v2 (3).txt"}};
    for (const auto& [name, numbered] : rows) EXPECT_EQ(numbered, NumberedName(name, 3)) << name;
}

// Keep Both: the file that has the name stays, and the output takes the first free numbered
// name, never replacing what has one (a link, a file) in the meantime.
TEST_P(OutputFileTest, ANumberedOutputTakesTheFirstFreeNumber) {
    TempDir dir;
    auto out_created = OutputFile::Create(dir.path(), "r.pdf", {});
    ASSERT_TRUE(out_created);
    OutputFile out = std::move(*out_created);
    WriteFile(dir / "r.pdf", "user's");
    ASSERT_EQ(0, ::symlink("missing", (dir / "r (1).pdf").c_str()));
    WriteFile(dir / "r (2).pdf", "user's 2");
    ASSERT_TRUE(out.Write("new", 3));
    auto committed = out.CommitNumbered();
    ASSERT_TRUE(committed);
    const std::string used = *committed;
    EXPECT_EQ(dir / "r (3).pdf", used);
    EXPECT_EQ("new", ReadFile(dir / "r (3).pdf"));
    EXPECT_EQ("user's", ReadFile(dir / "r.pdf"));
    EXPECT_EQ("user's 2", ReadFile(dir / "r (2).pdf"));
    EXPECT_EQ(4u, dir.List().size());  // no temporary left
}

TEST_P(OutputFileTest, AnIncompleteOutputKeepsItsMode) {
    TempDir dir;
    WriteFile(dir / "id_rsa", "the user's key");
    auto out_created = OutputFile::Create(dir.path(), "id_rsa", {}, 0600);
    ASSERT_TRUE(out_created);
    OutputFile out = std::move(*out_created);
    ASSERT_TRUE(out.Write("partial", 7));
    auto committed = out.CommitIncomplete();
    ASSERT_TRUE(committed);
    const std::string used = *committed;
    EXPECT_EQ(0600u & ~ProcessUmask(), ModeOf(used));
    EXPECT_EQ("the user's key", ReadFile(dir / "id_rsa"));
}

TEST_P(OutputFileTest, NothingIsLeftByDiscardOrAFailedCommit) {
    TempDir dir;
    WriteFile(dir / "keep.txt", "kept");
    {
        auto dropped_created = OutputFile::Create(dir.path(), "a.bin", {});
        ASSERT_TRUE(dropped_created);
        OutputFile dropped = std::move(*dropped_created);
        ASSERT_TRUE(dropped.Write("x", 1));
        // The destructor discards it.
    }
    auto discarded_created = OutputFile::Create(dir.path(), "b.bin", {});
    ASSERT_TRUE(discarded_created);
    OutputFile discarded = std::move(*discarded_created);
    ASSERT_TRUE(discarded.Write("x", 1));
    discarded.Discard();
    auto refused_created = OutputFile::Create(dir.path(), "c.bin", {});
    ASSERT_TRUE(refused_created);
    OutputFile refused = std::move(*refused_created);
    ASSERT_TRUE(refused.Write("x", 1));
    ASSERT_EQ(0, ::mkdir((dir / "c.bin").c_str(), 0755));  // a folder takes the name meanwhile
    const auto committed = refused.Commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ("is a folder", committed.Error().reason);
    auto moved_from_created = OutputFile::Create(dir.path(), "d.bin", {});
    ASSERT_TRUE(moved_from_created);
    OutputFile moved_from = std::move(*moved_from_created);
    { OutputFile moved_to = std::move(moved_from); }
    EXPECT_EQ((std::vector<std::string>{"c.bin", "keep.txt"}), dir.List());
}

TEST_P(OutputFileTest, AFileTheUserMayNotWriteIsRefusedAtCreateAndAtCommit) {
    TempDir dir;
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0777));  // the folder would allow a rename
    WriteFile(dir / "ro.txt", "read-only, the user's");
    ASSERT_EQ(0, ::chmod((dir / "ro.txt").c_str(), 0444));
    WriteFile(dir / "later.txt", "made read-only after Create");
    if (::geteuid() == 0) {
        ASSERT_EQ(0, ::chown((dir / "later.txt").c_str(), kNobody, kNobody));
    }
    const std::string folder = dir.path();
    const std::string result = AsOrdinaryUser(folder, [&folder] {
        const auto at_create = Put(folder, "ro.txt", "new");
        if (at_create || at_create.Error().code != EACCES ||
            at_create.Error().reason != "Permission denied")
            return std::string("Create did not refuse ro.txt");
        auto out = OutputFile::Create(folder, "later.txt", {});
        if (!out || !out->Write("new", 3)) return std::string("later.txt could not be prepared");
        if (::chmod((folder + "/later.txt").c_str(), 0444) != 0) return std::string("no chmod");
        const auto at_commit = out->Commit();
        if (at_commit || at_commit.Error().reason != "Permission denied")
            return std::string("Commit did not refuse later.txt");
        return std::string();
    });
    if (result == "skip") GTEST_SKIP() << "nobody can't reach " << folder;
    EXPECT_EQ("", result);
    EXPECT_EQ("read-only, the user's", ReadFile(dir / "ro.txt"));
    EXPECT_EQ("made read-only after Create", ReadFile(dir / "later.txt"));
    EXPECT_EQ((std::vector<std::string>{"later.txt", "ro.txt"}), dir.List());
    if (::geteuid() == 0) {
        // Root may, as it may with cp.
        EXPECT_TRUE(Put(folder, "ro.txt", "root's"));
        EXPECT_EQ("root's", ReadFile(dir / "ro.txt"));
    }
}

// A process number that is no longer alive.
pid_t DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Holds a lock on the file, as a live process holds one on its temporaries; -1 on failure.
int HoldLocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_P(OutputFileTest, StaleTemporariesOfOursAreRemovedAtTheFirstOutputInAFolder) {
    TempDir dir;
    const pid_t dead = DeadPid();
    // Left by processes that are gone: nothing holds them locked, nor their owner's anchor. A
    // number of a live process proves nothing (another PID namespace gives out the same).
    const std::string stale = detail::TemporaryName(dead, "00000000000000a1");
    const std::string stale_too = detail::TemporaryName(::getppid(), "00000000000000a2");
    const std::string parked_left = detail::TemporaryName(dead, "00000000000000a3");
    const std::string anchor_left = detail::AnchorNameFor(parked_left);
    // Of live processes, whatever their numbers: one written to (locked by its owner), one
    // parked (its owner holds its anchor in the folder).
    const std::string written = detail::TemporaryName(dead, "00000000000000b1");
    const std::string parked = detail::TemporaryName(dead, "00000000000000b2");
    const std::string anchor = detail::AnchorNameFor(parked);
    std::vector<std::string> kept = {
        written,
        parked,
        anchor,
        ".tavrel-" + std::string(16, 'z') + stale.substr(24),  // made on another host
        ".tavrel-" + std::to_string(dead) + ".tmp",            // not of our form
        "stale" + stale,
    };
    for (const std::string& name : {stale, stale_too, parked_left, anchor_left})
        WriteFile(dir / name, "left by a killed process");
    for (const std::string& name : kept) WriteFile(dir / name, "someone's");
    const int written_lock = HoldLocked(dir / written);
    const int anchor_lock = HoldLocked(dir / anchor);
    ASSERT_GE(written_lock, 0);
    ASSERT_GE(anchor_lock, 0);
    const std::string folder_name = detail::TemporaryName(dead, "00000000000000c1");
    ASSERT_EQ(0, ::mkdir((dir / folder_name).c_str(), 0755));  // not a regular file
    kept.push_back(folder_name);
    const std::string link_name = detail::TemporaryName(dead, "00000000000000c2");
    ASSERT_EQ(0, ::symlink("somewhere", (dir / link_name).c_str()));
    kept.push_back(link_name);
    if (::geteuid() == 0) {
        const std::string others = detail::TemporaryName(dead, "00000000000000c3");
        WriteFile(dir / others, "another user's");
        ASSERT_EQ(0, ::chown((dir / others).c_str(), kNobody, kNobody));
        kept.push_back(others);
    }
    hooks::ForgetCleanedFolders();
    ASSERT_TRUE(Put(dir.path(), "out.bin", "data"));
    ::close(written_lock);
    ::close(anchor_lock);
    for (const std::string& name : {stale, stale_too, parked_left, anchor_left})
        EXPECT_FALSE(Exists(dir / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(Exists(dir / name)) << name;
    EXPECT_EQ("data", ReadFile(dir / "out.bin"));
    EXPECT_EQ(kept.size() + 1, dir.List().size());
}

// A parked output holds no handle, so its process's anchor in the folder stands for it while it
// waits: another process's look for stale temporaries leaves it, and the anchor goes with the
// last parked output.
TEST_P(OutputFileTest, AParkedOutputIsNeverTakenForStale) {
    TempDir dir;
    WriteFile(dir / "x.bin", "old");  // a parked output waits to replace a file
    auto out_created = OutputFile::Create(dir.path(), "x.bin", {});
    ASSERT_TRUE(out_created);
    OutputFile out = std::move(*out_created);
    ASSERT_TRUE(out.Write("new", 3));
    ASSERT_TRUE(out.Park());
    ASSERT_EQ(2u, Temporaries(dir).size());  // the parked bytes and the anchor
    // Another process looks for stale temporaries in the folder meanwhile.
    const pid_t pid = ::fork();
    if (pid == 0) {
        hooks::ForgetCleanedFolders();
        ::_exit(Put(dir.path(), "other.bin", "other") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(2u, Temporaries(dir).size());
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ("new", ReadFile(dir / "x.bin"));
    EXPECT_EQ((std::vector<std::string>{"other.bin", "x.bin"}), dir.List());
}

TEST_P(OutputFileTest, TheNamedTemporaryIsOursAndVisibleOnlyWhileWritten) {
    TempDir dir;
    auto out_created = OutputFile::Create(dir.path(), "x.bin", {}, 0600);
    ASSERT_TRUE(out_created);
    OutputFile out = std::move(*out_created);
    ASSERT_TRUE(out.Write("abc", 3));
    const std::vector<std::string> during = Temporaries(dir);
    if (GetParam()) {
        ASSERT_EQ(1u, during.size());
        // Private while written, whatever the final bits.
        EXPECT_EQ(0600u & ~ProcessUmask(), ModeOf(dir / during.front()));
    } else {
        EXPECT_TRUE(during.empty());
    }
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(std::vector<std::string>{"x.bin"}, dir.List());
}

INSTANTIATE_TEST_SUITE_P(Ways, OutputFileTest, ::testing::Bool(), WayName);

}  // namespace
}  // namespace tavrel::platform
