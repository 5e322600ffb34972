#include "mail/part_header.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <mutex>
#include <utility>

namespace tavrel::mail {
namespace {

// GMime keeps tables of charsets and encodings that it builds once, on its first use.
GMimeParserOptions* MimeOptions() {
    static std::once_flag once;
    static GMimeParserOptions* options = nullptr;
    std::call_once(once, [] {
        g_mime_init();
        options = g_mime_parser_options_new();
    });
    return options;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), LowerAscii);
    return lowered;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The fields the decode pass reads, each unfolded (the line ends of its folded lines taken
// out, the blanks that start them kept). The first of a field counts, as for the peers.
struct MimeFields {
    std::optional<std::string> content_type;
    std::optional<std::string> disposition;
    std::optional<std::string> transfer_encoding;
};

// A header line starts a field ("name:", the name of printable characters other than ':'),
// goes on with the field before it (a blank first), or is the "From " line of a mailbox.
// Any other line ends the header: what follows it is body text to the peers.
MimeFields SplitFields(std::string_view block, std::vector<std::string>& problems) {
    MimeFields fields;
    std::optional<std::string>* current = nullptr;  // the field being unfolded, if one we read
    std::size_t pos = 0;
    while (pos < block.size()) {
        std::size_t end = block.find('\n', pos);
        if (end == std::string_view::npos) end = block.size();
        std::string_view line = block.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        if (line.front() == ' ' || line.front() == '\t') {
            if (current != nullptr) (*current)->append(line);
            continue;
        }
        if (line.starts_with("From ")) {
            current = nullptr;
            continue;
        }
        const std::size_t colon = line.find(':');
        const bool printable_name =
            colon != std::string_view::npos &&
            std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                        [](char c) { return c > ' ' && c < 127; });
        if (!printable_name) {
            problems.push_back("a header line without a field name");
            break;
        }
        const std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        current = nullptr;
        std::optional<std::string>* field = nullptr;
        if (SameName(name, "Content-Type")) {
            field = &fields.content_type;
        } else if (SameName(name, "Content-Disposition")) {
            field = &fields.disposition;
        } else if (SameName(name, "Content-Transfer-Encoding")) {
            field = &fields.transfer_encoding;
        }
        if (field != nullptr && !field->has_value()) {
            *field = std::string(value);
            current = field;
        }
    }
    return fields;
}

TransferEncoding EncodingNamed(std::string_view value) {
    const std::string name = Lowered(Trimmed(value));
    if (name == "7bit") return TransferEncoding::kSevenBit;
    if (name == "8bit") return TransferEncoding::kEightBit;
    if (name == "binary") return TransferEncoding::kBinary;
    if (name == "base64") return TransferEncoding::kBase64;
    if (name == "quoted-printable") return TransferEncoding::kQuotedPrintable;
    if (name == "x-uuencode" || name == "uuencode" || name == "x-uue") {
        return TransferEncoding::kUuencode;
    }
    return TransferEncoding::kUnknown;
}

int PartCount(const char* value, std::vector<std::string>& problems, const char* what) {
    if (value == nullptr) return 0;
    const std::string_view text = Trimmed(value);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 0) {
        problems.push_back(std::string("an unreadable ") + what + " of a split message");
        return 0;
    }
    return number;
}

void ReadContentType(const std::string& value, PartHeader& header) {
    GMimeContentType* type = g_mime_content_type_parse(MimeOptions(), value.c_str());
    if (type == nullptr) {
        header.problems.push_back("an unreadable content type");
        return;
    }
    const char* media = g_mime_content_type_get_media_type(type);
    const char* sub = g_mime_content_type_get_media_subtype(type);
    if (media != nullptr && sub != nullptr && *media != '\0' && *sub != '\0' &&
        value.find('/') != std::string::npos) {
        header.type = Lowered(media);
        header.subtype = Lowered(sub);
    } else {
        header.problems.push_back("an unreadable content type");
    }
    if (header.IsMultipart()) {
        if (const char* boundary = g_mime_content_type_get_parameter(type, "boundary")) {
            header.boundary = boundary;
        }
    }
    if (const char* name = g_mime_content_type_get_parameter(type, "name")) {
        header.file_name = name;
    }
    if (header.type == "message" && header.subtype == "partial") {
        if (const char* id = g_mime_content_type_get_parameter(type, "id")) header.partial_id = id;
        header.partial_number = PartCount(g_mime_content_type_get_parameter(type, "number"),
                                          header.problems, "part number");
        header.partial_total = PartCount(g_mime_content_type_get_parameter(type, "total"),
                                         header.problems, "part total");
    }
    g_object_unref(type);
}

void ReadDisposition(const std::string& value, PartHeader& header) {
    GMimeContentDisposition* disposition =
        g_mime_content_disposition_parse(MimeOptions(), value.c_str());
    if (disposition == nullptr) {
        header.problems.push_back("an unreadable content disposition");
        return;
    }
    if (const char* kind = g_mime_content_disposition_get_disposition(disposition)) {
        header.attachment = Lowered(Trimmed(kind)) == "attachment";
    }
    if (const char* name = g_mime_content_disposition_get_parameter(disposition, "filename")) {
        header.file_name = name;
    }
    g_object_unref(disposition);
}

}  // namespace

bool PartHeader::IsMultipart() const {
    return type == "multipart";
}

bool PartHeader::IsMessage() const {
    return type == "message" && subtype == "rfc822";
}

bool PartHeader::IsFile() const {
    return file_name.has_value() || (type != "text" && type != "multipart" && type != "message");
}

PartHeader ParseHeaderBlock(std::string_view block) {
    PartHeader header;
    const MimeFields fields = SplitFields(block, header.problems);
    if (fields.content_type) ReadContentType(*fields.content_type, header);
    // The disposition's file name comes before the content type's.
    if (fields.disposition) ReadDisposition(*fields.disposition, header);
    if (fields.transfer_encoding) header.encoding = EncodingNamed(*fields.transfer_encoding);
    return header;
}

std::string DerivedName(std::string_view input_name, int part_number, const PartHeader& header) {
    std::string extension = ".bin";
    const std::string type = header.type + "/" + header.subtype;
    static constexpr std::pair<std::string_view, std::string_view> kExtensions[] = {
        {"application/pdf", ".pdf"}, {"application/zip", ".zip"}, {"image/png", ".png"},
        {"image/jpeg", ".jpg"},      {"image/gif", ".gif"},       {"text/plain", ".txt"},
        {"text/html", ".html"},      {"message/rfc822", ".eml"},
    };
    for (const auto& [known, ext] : kExtensions) {
        if (type == known) extension = ext;
    }
    return std::string(input_name) + ".part" + std::to_string(part_number) + extension;
}

}  // namespace tavrel::mail
