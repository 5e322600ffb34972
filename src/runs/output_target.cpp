#include "runs/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavrel {

std::optional<platform::FileError> OpenOutputTarget(const std::string& typed, OutputTarget& out) {
    out = OutputTarget{typed, -1, false, typed};
    if (typed == "-" || typed == "/dev/stdout") {
        out.descriptor = STDOUT_FILENO;
        out.shown = "standard output";
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(typed.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;  // a new file, made as every output is
        return platform::ErrorFromErrno(typed, errno);
    }
    if (S_ISREG(st.st_mode)) return std::nullopt;
    if (S_ISLNK(st.st_mode)) {
        return platform::FileError{typed, 0, "is a symbolic link; it was left as it is"};
    }
    if (S_ISDIR(st.st_mode)) return platform::FileError{typed, 0, "is a folder"};
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
        return platform::FileError{typed, 0, "is not a regular file, a FIFO or a device"};
    }
    const int fd = ::open(typed.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return platform::ErrorFromErrno(typed, errno);
    out.descriptor = fd;
    out.owned = true;
    return std::nullopt;
}

void CloseOutputTarget(OutputTarget& target) {
    if (target.owned && target.descriptor >= 0) ::close(target.descriptor);
    target.descriptor = -1;
    target.owned = false;
}

}  // namespace tavrel
