// The header block reader and the quoted-printable decoder on any bytes. The reader must
// never fail and must give a well-formed result; the decoder, fed line by line, must give
// what a plain decoder of the whole text gives, and say the same about bad escapes.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "mail/part_header.h"
#include "mail/quoted_printable.h"

namespace {

bool IsLowerCase(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

int ReferenceHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whole-text decoding, a byte at a time: an '=' that only blanks part from a line end (or from
// the end of the text) is a soft break, "==" one '=', "=XX" a byte, any other '=' kept.
std::string ReferenceQp(std::string_view text, bool& damaged) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '=') {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t after = i + 1;
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
        if (after == text.size()) return out;
        if (text[after] == '\n') {
            i = after + 1;
            continue;
        }
        if (text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n') {
            i = after + 2;
            continue;
        }
        if (text[i + 1] == '=') {
            out.push_back('=');
            damaged = true;
            i += 2;
            continue;
        }
        if (i + 2 < text.size() && ReferenceHex(text[i + 1]) >= 0 &&
            ReferenceHex(text[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(ReferenceHex(text[i + 1]) * 16 + ReferenceHex(text[i + 2])));
            i += 3;
            continue;
        }
        out.push_back('=');
        damaged = true;
        ++i;
    }
    return out;
}

}  // namespace

TAVREL_FUZZ_TARGET(mail_header)(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const tavrel::mail::PartHeader header = tavrel::mail::ParseHeaderBlock(text);
    FUZZ_CHECK(!header.type.empty() && !header.subtype.empty());
    FUZZ_CHECK(IsLowerCase(header.type) && IsLowerCase(header.subtype));
    FUZZ_CHECK(header.boundary.empty() || header.IsMultipart());
    FUZZ_CHECK(header.partial_number >= 0 && header.partial_total >= 0);
    FUZZ_CHECK(header.problems.size() <= 8);
    FUZZ_CHECK(!header.IsMessage() || !header.IsFile() || header.file_name.has_value());
    FUZZ_CHECK(!header.file_name || header.file_name->size() <= size);

    // The body as the scanner hands it over: each line without its end ("\r\n" or "\n"), the
    // last one without an end.
    tavrel::mail::QuotedPrintableDecoder decoder;
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line_end = "\n";
        if (end == std::string_view::npos) {
            end = text.size();
            line_end = "";
        }
        std::string_view line = text.substr(pos, end - pos);
        if (!line_end.empty() && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            line_end = "\r\n";
        }
        decoder.DecodeLine(line, line_end, out);
        pos = end + 1;
    }
    bool damaged = false;
    FUZZ_CHECK(out == ReferenceQp(text, damaged));
    FUZZ_CHECK(decoder.Damaged() == damaged);
    return 0;
}
