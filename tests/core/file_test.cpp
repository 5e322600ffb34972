// Opening inputs: an open that never blocks and takes regular files only, and a file's own
// permission bits.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/standard_descriptors.h"
#include "test_support.h"

namespace tavrel::platform {
namespace {

using testing::TempDir;
using testing::WriteFile;

// One row of the table: the kind of entry MakeEntry lays out and the reason the open must give,
// where an empty reason means the open must succeed.
struct OpenRow {
    const char* what;
    std::string reason;  // "" when the file opens
};

// gtest prints a parameter through this overload, so a failing row shows by its kind, such as
// "socket", rather than as raw bytes.
void PrintTo(const OpenRow& row, std::ostream* out) {
    *out << row.what;
}

// Lays out the entry named `what` in the folder and returns its path.
std::string MakeEntry(const TempDir& dir, const std::string& what) {
    // For "missing" nothing below creates the entry, so the path names nothing and the open fails
    // with the system's own message.
    const std::string path = dir / what;
    if (what == "regular") WriteFile(path, "data");
    if (what == "link to regular") {
        WriteFile(dir / "target", "data");
        // The target is relative, so the link resolves inside the same folder, to the file just
        // written.
        EXPECT_EQ(0, ::symlink("target", path.c_str()));
    }
    if (what == "empty regular") WriteFile(path, "");
    // Opening a FIFO for reading blocks until a writer appears, so this row hangs the test if the
    // open ever waits.
    if (what == "fifo without writer") {
        EXPECT_EQ(0, ::mkfifo(path.c_str(), 0644));
    }
    if (what == "folder") {
        EXPECT_EQ(0, ::mkdir(path.c_str(), 0755));
    }
    // Binding a Unix socket to the path leaves a socket entry in the folder, which stays after the
    // descriptor is closed.
    if (what == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ::close(fd);
    }
    // The device row uses the system's /dev/null, a character device, and not an entry in the
    // folder.
    if (what == "device") return "/dev/null";
    return path;
}

class OpenRegular : public ::testing::TestWithParam<OpenRow> {};

// The lowest descriptor number not in use: a refused open that left something open moves it.
int LowestFreeDescriptor() {
    // dup takes the lowest free number, e.g. 3; if a refused open had left 3 open, a later call
    // returns 4 and the comparison below fails.
    const int fd = ::dup(STDERR_FILENO);
    ::close(fd);
    return fd;
}

TEST_P(OpenRegular, OpensRegularFilesOnlyAndNeverWaits) {
    TempDir dir;
    const std::string path = MakeEntry(dir, GetParam().what);
    const int free_before = LowestFreeDescriptor();
    auto file = File::OpenRegular(path);
    if (GetParam().reason.empty()) {
        ASSERT_TRUE(file) << file.Error().Describe();
        EXPECT_TRUE(file->IsRegular());
        // An ordinary blocking handle from here on, which reads the file.
        EXPECT_EQ(0, ::fcntl(file->Descriptor(), F_GETFL) & O_NONBLOCK);
        // Eight bytes is room for the four of "data": the read returns 4, or 0 for the empty file,
        // and that count must match Size.
        std::string bytes(8, '\0');
        const auto got = file->Read(bytes.data(), bytes.size());
        ASSERT_TRUE(got);
        bytes.resize(*got);
        EXPECT_EQ(file->Size(), bytes.size());
    } else {
        ASSERT_FALSE(file);
        EXPECT_EQ(GetParam().reason, file.Error().reason);
        EXPECT_EQ(path + ": " + GetParam().reason, file.Error().Describe());
        EXPECT_EQ(free_before, LowestFreeDescriptor());
    }
}

// A folder gets its own reason, the other non-regular kinds share one, and a missing entry gives
// the text of ENOENT.
INSTANTIATE_TEST_SUITE_P(Entries, OpenRegular,
                         ::testing::Values(OpenRow{"regular", ""}, OpenRow{"empty regular", ""},
                                           OpenRow{"link to regular", ""},
                                           OpenRow{"fifo without writer", "is not a regular file"},
                                           OpenRow{"socket", "is not a regular file"},
                                           OpenRow{"device", "is not a regular file"},
                                           OpenRow{"folder", "is a folder"},
                                           OpenRow{"missing", "No such file or directory"}));

TEST(PermissionBits, AreTheFilesOwnLessTheTypeAndSpecialBits) {
    TempDir dir;
    // 04755 and 01777 carry the set-user-ID and sticky bits, which must be dropped: 04755 gives
    // 0755 and 01777 gives 0777.
    for (unsigned mode : {0600u, 0644u, 0755u, 04755u, 01777u, 0u}) {
        const std::string path = dir / "f";
        WriteFile(path, "x");
        ASSERT_EQ(0, ::chmod(path.c_str(), mode));
        auto file_opened = File::OpenRead(path);
        ASSERT_TRUE(file_opened);
        File file = std::move(*file_opened);
        EXPECT_EQ(mode & 0777, file.PermissionBits()) << std::oct << mode;
        ::unlink(path.c_str());
    }
    // A default File holds no descriptor and has no permission bits to give.
    EXPECT_EQ(std::nullopt, File().PermissionBits());
}

// In a child: closes the descriptors `closed` among 0-2, reserves, and says what each of 0-2
// is then: "kept" (open as before), "null r" / "null w" (/dev/null, to read / to write), or
// "other".
std::string ReservedAfterClosing(std::initializer_list<int> closed) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    // Only the child changes its descriptors 0-2, so the test process keeps its standard streams.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        // The report's end is moved to 10 or above, so it can never sit in 0-2, which the
        // reservation fills.
        const int out = ::fcntl(report[1], F_DUPFD_CLOEXEC, 10);
        struct stat before[3]{};
        // Device and inode taken before closing tell a kept descriptor from one opened again
        // later.
        for (int fd = 0; fd <= 2; ++fd) ::fstat(fd, &before[fd]);
        for (int fd : closed) ::close(fd);
        ReserveStandardDescriptors();
        struct stat null {};
        ::stat("/dev/null", &null);
        std::string said;
        for (int fd = 0; fd <= 2; ++fd) {
            struct stat st {};
            const int flags = ::fcntl(fd, F_GETFL);
            const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
            if (::fstat(fd, &st) != 0 || flags < 0) {
                said += "closed ";
            } else if (!was_closed && st.st_dev == before[fd].st_dev &&
                       st.st_ino == before[fd].st_ino) {
                said += "kept ";
            } else if (S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev) {
                said += (flags & O_ACCMODE) == O_RDONLY ? "null r " : "null w ";
            } else {
                said += "other ";
            }
        }
        (void)!::write(out, said.data(), said.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string said;
    char buffer[256];
    // Reads until end of file, which comes once the child exits, since the parent closed its own
    // write end.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    ::waitpid(pid, nullptr, 0);
    return said;
}

TEST(ReserveStandardDescriptors, OpensNullOnEachClosedOneAndLeavesTheOthers) {
    EXPECT_EQ("null r null w null w ", ReservedAfterClosing({0, 1, 2}));
    // Closing only 1 leaves 0 and 2 untouched and puts a writing null on 1.
    EXPECT_EQ("kept null w kept ", ReservedAfterClosing({1}));
    EXPECT_EQ("kept kept null w ", ReservedAfterClosing({2}));
    EXPECT_EQ("null r kept kept ", ReservedAfterClosing({0}));
    EXPECT_EQ("kept kept kept ", ReservedAfterClosing({}));
}

}  // namespace
}  // namespace tavrel::platform
