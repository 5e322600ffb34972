#include "mail/quoted_printable.h"

#include <cstddef>

namespace tavrel::mail {
namespace {

int QpHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void QuotedPrintableDecoder::DecodeLine(std::string_view line, std::string_view line_end,
                                        std::string& out) {
    // Where the line's text ends once the blanks a transport may have added are left aside:
    // an '=' there is a soft break, whatever blanks follow it.
    std::size_t text_end = line.size();
    while (text_end > 0 && (line[text_end - 1] == ' ' || line[text_end - 1] == '\t')) --text_end;

    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t next_escape = line.find('=', i);
        if (next_escape == std::string_view::npos) {
            out.append(line.substr(i));
            break;
        }
        out.append(line.substr(i, next_escape - i));
        i = next_escape;
        if (i + 1 == text_end) return;  // a soft break: the line goes on with the next one
        if (i + 1 < line.size() && line[i + 1] == '=') {
            // "==": what some encoders wrote for one '='; read as one, as the peers do.
            out.push_back('=');
            m_damaged = true;
            i += 2;
            continue;
        }
        if (i + 2 < line.size()) {
            const int high = QpHexValue(line[i + 1]);
            const int low = QpHexValue(line[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        // A bad escape stays as it stands.
        out.push_back('=');
        m_damaged = true;
        ++i;
    }
    out.append(line_end);
}

}  // namespace tavrel::mail
