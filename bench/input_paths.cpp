// How fast a file in the page cache reaches a reader's memory by each way a decode could take:
// read() in blocks into one page-aligned buffer (what the line reader does), or a mapping, in
// windows mapped one after another or as one view of the whole file. Each way then reads every
// byte once (eight at a time), as the codec would. Prints the seconds of the one run.
//
//   input_paths read|windows|whole FILE [BLOCK_KIB]
//
// bench/compare_input.sh runs it against cp and tavrel-cli decode.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint64_t Touch(const char* data, std::size_t size) {
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        sum ^= word;
    }
    for (; i < size; ++i) sum += static_cast<unsigned char>(data[i]);
    return sum;
}

std::uint64_t ByRead(int fd, std::size_t block) {
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, block) != 0) return 0;
    std::uint64_t sum = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, block);
        if (got <= 0) break;
        sum ^= Touch(static_cast<const char*>(buffer), static_cast<std::size_t>(got));
    }
    std::free(buffer);
    return sum;
}

std::uint64_t ByMapping(int fd, std::uint64_t size, std::size_t window) {
    std::uint64_t sum = 0;
    for (std::uint64_t offset = 0; offset < size; offset += window) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(window, size - offset));
        void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd,
                            static_cast<off_t>(offset));
        if (view == MAP_FAILED) {
            std::perror("mmap");
            std::exit(1);
        }
        sum ^= Touch(static_cast<const char*>(view), length);
        ::munmap(view, length);
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: input_paths read|windows|whole FILE [BLOCK_KIB]\n");
        return 2;
    }
    const std::string way = argv[1];
    const std::size_t block = (argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1024) << 10;
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || block == 0) {
        std::perror(argv[2]);
        return 1;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sum = 0;
    if (way == "read") {
        sum = ByRead(fd, block);
    } else if (way == "windows") {
        sum = ByMapping(fd, size, block);
    } else if (way == "whole") {
        sum = ByMapping(fd, size, static_cast<std::size_t>(std::max<std::uint64_t>(size, 1)));
    } else {
        std::fprintf(stderr, "input_paths: no way called %s\n", way.c_str());
        return 2;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s %.6f %016llx\n", way.c_str(), took.count(),
                static_cast<unsigned long long>(sum));
    return 0;
}
