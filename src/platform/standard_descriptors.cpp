#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tavrel::platform {

namespace {

bool IsClosed(int fd) {
    return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// A descriptor that stands in for a closed standard one: /dev/null, else an end of a pipe.
int StandIn(int fd) {
    const int flags = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    const int null = ::open("/dev/null", flags | O_NOCTTY);
    if (null >= 0) return null;
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    const int keep = fd == STDIN_FILENO ? 0 : 1;
    ::close(ends[1 - keep]);
    return ends[keep];
}

}  // namespace

void ReserveStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!IsClosed(fd)) continue;
        // The lowest free number is `fd` itself, since those below it are held by now; a
        // stand-in that landed elsewhere (the pipe's closed end had `fd`) is moved there.
        const int got = StandIn(fd);
        if (got < 0 || got == fd) continue;
        ::dup2(got, fd);
        ::close(got);
    }
}

}  // namespace tavrel::platform
