#include "runs/text_sniff.h"

#include <algorithm>
#include <vector>

#include "codec/uu_format.h"
#include "mail/message_scanner.h"
#include "platform/file.h"

namespace tavrel {

namespace {

// The codec's own test of a begin line, of either kind, so that what is sniffed here is what
// a decode opens.
bool OpensSection(std::string_view line) {
    return ParseBeginLine(line).has_value();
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

bool TextIsMessage(std::string_view text) {
    mail::MessageScanner scanner;
    std::vector<mail::ScanStep> steps;
    constexpr std::size_t kPiece = 80;  // as the line reader cuts lines
    std::size_t pos = 0;
    while (pos < text.size() && !scanner.Plain() && !scanner.IsMail()) {
        const std::string_view rest = text.substr(pos);
        const std::size_t len =
            std::min(rest.substr(0, kPiece).find_first_of("\r\n"), std::min(rest.size(), kPiece));
        std::size_t end = len;
        if (len < rest.size() && len < kPiece) {
            end += rest[len] == '\r' && len + 1 < rest.size() && rest[len + 1] == '\n' ? 2 : 1;
        }
        scanner.Take(rest.substr(0, len), len == kPiece, rest.substr(len, end - len), steps);
        pos += end;
    }
    return scanner.IsMail();
}

bool TextIsToDecode(std::string_view text) {
    return TextHoldsBeginLine(text) || TextIsMessage(text);
}

bool HoldsTextToDecode(const std::string& path) {
    // Opened only as a regular file, and never waiting: a FIFO or a device is not looked into.
    auto file = platform::File::OpenRegular(path);
    if (!file) return false;
    std::string head(kSniffBytes, '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        const auto got = file->Read(head.data() + filled, head.size() - filled);
        if (!got) return false;
        if (*got == 0) break;
        filled += *got;
    }
    head.resize(filled);
    return TextIsToDecode(head);
}

}  // namespace tavrel
