#include "runs/text_sniff.h"

#include <sys/stat.h>

#include <optional>

#include "codec/uu_format.h"
#include "platform/file.h"

namespace tavrel {

namespace {

// The codec's own test of a begin line, of either kind, so that what is sniffed here is what
// a decode opens.
bool OpensSection(std::string_view line) {
    return ParseBeginLine(line).has_value();
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool TextHoldsBeginLine(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (OpensSection(LineText(text.substr(start, end - start)))) return true;
        start = end + 1;
    }
    return false;
}

bool HoldsBeginLine(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    platform::File file;
    if (platform::File::OpenRead(path, file)) return false;
    std::string head(kSniffBytes, '\0');
    std::size_t filled = 0;
    std::optional<platform::FileError> error;
    while (filled < head.size()) {
        const std::size_t got = file.Read(head.data() + filled, head.size() - filled, error);
        if (got == 0) break;
        filled += got;
    }
    if (error) return false;
    head.resize(filled);
    return TextHoldsBeginLine(head);
}

}  // namespace tavrel
