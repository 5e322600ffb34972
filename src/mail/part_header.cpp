#include "mail/part_header.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <initializer_list>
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

// A problem is named once, and a few are enough for a warning: a hostile header can hold
// thousands of words in unknown charsets.
void AddProblem(std::vector<HeaderProblem>& problems, HeaderProblem problem) {
    constexpr std::size_t kMostProblems = 8;
    if (problems.size() >= kMostProblems) return;
    if (std::find(problems.begin(), problems.end(), problem) != problems.end()) return;
    problems.push_back(std::move(problem));
}

// A charset as a problem names it: a hostile one can be as long as its header line.
std::string CharsetShown(std::string_view charset) {
    constexpr std::size_t kLongest = 40;
    return charset.size() <= kLongest ? std::string(charset)
                                      : std::string(charset.substr(0, kLongest)) + "...";
}

// The fields the decode pass reads, each unfolded (the line ends of its folded lines taken
// out, the blanks that start them kept). The first of a field counts, as for the peers.
struct MimeFields {
    std::optional<std::string> content_type;
    std::optional<std::string> disposition;
    std::optional<std::string> transfer_encoding;
};

// The next line of a header block from `pos`, without its line end, and `pos` moved past it;
// nothing at the block's end or at a blank line, which ends the block.
std::optional<std::string_view> NextHeaderLine(std::string_view block, std::size_t& pos) {
    if (pos >= block.size()) return std::nullopt;
    std::size_t end = block.find('\n', pos);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return std::nullopt;
    return line;
}

// A header line starts a field ("name:", the name of printable characters other than ':'),
// goes on with the field before it (a blank first), or is the "From " line of a mailbox.
// Any other line ends the header: what follows it is body text to the peers.
MimeFields SplitFields(std::string_view block, std::vector<HeaderProblem>& problems) {
    MimeFields fields;
    std::optional<std::string>* current = nullptr;  // the field being unfolded, if one we read
    std::size_t pos = 0;
    while (const std::optional<std::string_view> next = NextHeaderLine(block, pos)) {
        const std::string_view line = *next;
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
            AddProblem(problems, {HeaderProblem::Kind::kNoFieldName, {}});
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

int PartCount(const char* value, std::vector<HeaderProblem>& problems, HeaderProblem::Kind what) {
    if (value == nullptr) return 0;
    const std::string_view text = Trimmed(value);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 0) {
        AddProblem(problems, {what, {}});
        return 0;
    }
    return number;
}

bool IsCharsetKnown(const char* charset) {
    iconv_t cd = g_mime_iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    g_mime_iconv_close(cd);
    return true;
}

bool IsUtf8Charset(std::string_view charset) {
    return SameName(charset, "utf-8") || SameName(charset, "utf8");
}

// The parameter `name` of a field's value as it stands in the text: its quotes taken off and
// what they escape undone, nothing decoded. The first of that name counts.
std::optional<std::string> RawParameter(std::string_view value, std::string_view name) {
    std::size_t pos = value.find(';');
    while (pos != std::string_view::npos && pos < value.size()) {
        ++pos;  // past the ';'
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
        const std::size_t equals = value.find_first_of("=;", pos);
        if (equals == std::string_view::npos) return std::nullopt;
        if (value[equals] == ';') {
            pos = equals;
            continue;
        }
        const bool wanted = SameName(Trimmed(value.substr(pos, equals - pos)), name);
        pos = equals + 1;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
        std::string text;
        if (pos < value.size() && value[pos] == '"') {
            ++pos;
            while (pos < value.size() && value[pos] != '"') {
                if (value[pos] == '\\' && pos + 1 < value.size()) ++pos;
                text.push_back(value[pos]);
                ++pos;
            }
            pos = value.find(';', pos);
        } else {
            const std::size_t end = std::min(value.find(';', pos), value.size());
            text = Trimmed(value.substr(pos, end - pos));
            pos = end;
        }
        if (wanted) return text;
    }
    return std::nullopt;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of an encoded word's text: 'B' base64 (what is not of its alphabet skipped),
// 'Q' hex escapes and '_' for a blank.
std::string WordBytes(char method, std::string_view text) {
    std::string bytes;
    if (method == 'B' || method == 'b') {
        unsigned bits = 0;
        int count = 0;
        for (const char c : text) {
            const int value = Base64Value(c);
            if (value < 0) continue;
            bits = (bits << 6) | static_cast<unsigned>(value);
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
            }
        }
        return bytes;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            bytes.push_back(' ');
        } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// A word's bytes in UTF-8: converted from its charset, or kept as they are where the charset
// is UTF-8 already, unknown, or does not hold them (named in `problems` then).
std::string WordInUtf8(const std::string& charset, const std::string& bytes,
                       std::vector<HeaderProblem>& problems) {
    if (IsUtf8Charset(charset) || bytes.empty()) return bytes;
    iconv_t cd = g_mime_iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        AddProblem(problems, {HeaderProblem::Kind::kUnknownCharset, CharsetShown(charset)});
        return bytes;
    }
    char* converted = g_mime_iconv_strndup(cd, bytes.data(), bytes.size());
    g_mime_iconv_close(cd);
    if (converted == nullptr) {
        AddProblem(problems, {HeaderProblem::Kind::kCharsetDoesNotHold, CharsetShown(charset)});
        return bytes;
    }
    std::string text(converted);
    g_free(converted);
    return text;
}

// Undoes the encoded words ("=?charset?B?...?=", "=?charset?Q?...?=") of a parameter's text;
// the blanks between two adjacent words go, as the words were split only to fit a line.
// One pass over the text: a search for an end that fails once fails for every later start.
std::string DecodeEncodedWords(std::string_view text, std::vector<HeaderProblem>& problems) {
    std::string out;
    std::size_t pos = 0;
    std::size_t after_word = std::string_view::npos;  // where the last word ended in `out`
    while (pos < text.size()) {
        const std::size_t start = text.find("=?", pos);
        if (start == std::string_view::npos) break;
        const std::size_t charset_end = text.find('?', start + 2);
        if (charset_end == std::string_view::npos) break;
        const std::size_t end =
            charset_end + 3 <= text.size() ? text.find("?=", charset_end + 3) : text.npos;
        if (end == std::string_view::npos) break;
        const char method = text[charset_end + 1];
        const bool word = charset_end > start + 2 && charset_end - start <= 80 &&
                          text[charset_end + 2] == '?' &&
                          (method == 'B' || method == 'b' || method == 'Q' || method == 'q');
        if (!word) {
            out.append(text.substr(pos, start + 2 - pos));
            pos = start + 2;
            after_word = std::string_view::npos;
            continue;
        }
        const std::string_view between = text.substr(pos, start - pos);
        const bool only_blanks = between.find_first_not_of(" \t") == std::string_view::npos;
        if (!(after_word == out.size() && only_blanks)) out.append(between);
        std::string charset(text.substr(start + 2, charset_end - start - 2));
        if (const std::size_t star = charset.find('*'); star != std::string::npos) {
            charset.resize(star);  // a language after the charset
        }
        out += WordInUtf8(charset,
                          WordBytes(method, text.substr(charset_end + 3, end - charset_end - 3)),
                          problems);
        pos = end + 2;
        after_word = out.size();
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

// The file name a parameter gives. Continuations and their charset GMime has joined and
// converted; encoded words are undone here from the text as it stands, so that the bytes of
// a word whose charset is unknown (or is UTF-8 but holds other bytes) are kept as they are.
std::optional<std::string> FileNameOf(GMimeParamList* list, std::string_view field,
                                      const char* name, std::vector<HeaderProblem>& problems) {
    GMimeParam* param = g_mime_param_list_get_parameter(list, name);
    if (param == nullptr) return std::nullopt;
    std::string value;
    const char* charset = g_mime_param_get_charset(param);
    switch (g_mime_param_get_encoding_method(param)) {
        case GMIME_PARAM_ENCODING_METHOD_RFC2047:
            value = DecodeEncodedWords(RawParameter(field, name).value_or(""), problems);
            break;
        default:
            if (const char* text = g_mime_param_get_value(param)) value = text;
            // A quote that is never closed: GMime keeps it as the name's first character.
            if (!value.empty() && value.front() == '"') value.erase(0, 1);
            break;
    }
    // GMime keeps the bytes of a continuation whose charset it could not convert from.
    if (g_mime_param_get_encoding_method(param) == GMIME_PARAM_ENCODING_METHOD_RFC2231 &&
        charset != nullptr && !IsUtf8Charset(charset) &&
        (!IsCharsetKnown(charset) || !g_utf8_validate(value.data(), value.size(), nullptr))) {
        AddProblem(problems, {HeaderProblem::Kind::kUnknownCharset, CharsetShown(charset)});
    }
    return std::string(Trimmed(value));
}

// The name of a parameter as a piece of a field's value holds it ("name", for "name*0*"), with
// comments and blanks left out; "" where the piece has no '='.
std::string ParameterName(std::string_view piece) {
    std::string name;
    int comment_depth = 0;
    for (const char c : piece) {
        if (c == '(') {
            ++comment_depth;
        } else if (c == ')' && comment_depth > 0) {
            --comment_depth;
        } else if (comment_depth == 0) {
            if (c == '=' || c == '*') return name;
            if (c != ' ' && c != '\t') name.push_back(LowerAscii(c));
        }
    }
    return "";
}

// The field's value with only the parameters named in `names` (their continuations included)
// after its first piece. GMime spends a few microseconds on each parameter it reads, and a
// hostile header line holds hundreds of thousands of them; a part's header names at most a
// few that matter here. Pieces end at a ';' outside quoted strings and comments.
std::string KeptParameters(std::string_view value, std::initializer_list<std::string_view> names) {
    std::string kept;
    std::size_t start = 0;
    bool first = true;
    bool quoted = false;
    int comment_depth = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size()) {
            const char c = value[i];
            if (quoted) {
                if (c == '\\' && i + 1 < value.size()) {
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                }
                continue;
            }
            if (c == '"') quoted = true;
            if (c == '(') ++comment_depth;
            if (c == ')' && comment_depth > 0) --comment_depth;
            if (c != ';' || comment_depth > 0) continue;
        }
        const std::string_view piece = value.substr(start, i - start);
        if (first) {
            kept.append(piece);
            first = false;
        } else if (std::find(names.begin(), names.end(), ParameterName(piece)) != names.end()) {
            kept.push_back(';');
            kept.append(piece);
        }
        start = i + 1;
    }
    return kept;
}

void ReadContentType(const std::string& value, PartHeader& header) {
    const std::string kept = KeptParameters(value, {"boundary", "name", "id", "number", "total"});
    GMimeContentType* type = g_mime_content_type_parse(MimeOptions(), kept.c_str());
    if (type == nullptr) {
        AddProblem(header.problems, {HeaderProblem::Kind::kUnreadableType, {}});
        return;
    }
    const char* media = g_mime_content_type_get_media_type(type);
    const char* sub = g_mime_content_type_get_media_subtype(type);
    if (media != nullptr && sub != nullptr && *media != '\0' && *sub != '\0' &&
        value.find('/') != std::string::npos) {
        header.type = Lowered(media);
        header.subtype = Lowered(sub);
    } else {
        AddProblem(header.problems, {HeaderProblem::Kind::kUnreadableType, {}});
    }
    if (header.IsMultipart()) {
        if (const char* boundary = g_mime_content_type_get_parameter(type, "boundary")) {
            header.boundary = boundary;
        }
    }
    header.file_name =
        FileNameOf(g_mime_content_type_get_parameters(type), value, "name", header.problems);
    if (header.type == "message" && header.subtype == "partial") {
        if (const char* id = g_mime_content_type_get_parameter(type, "id")) header.partial_id = id;
        header.partial_number =
            PartCount(g_mime_content_type_get_parameter(type, "number"), header.problems,
                      HeaderProblem::Kind::kUnreadablePartNumber);
        header.partial_total =
            PartCount(g_mime_content_type_get_parameter(type, "total"), header.problems,
                      HeaderProblem::Kind::kUnreadablePartTotal);
    }
    g_object_unref(type);
}

void ReadDisposition(const std::string& value, PartHeader& header) {
    GMimeContentDisposition* disposition = g_mime_content_disposition_parse(
        MimeOptions(), KeptParameters(value, {"filename"}).c_str());
    if (disposition == nullptr) {
        AddProblem(header.problems, {HeaderProblem::Kind::kUnreadableDisposition, {}});
        return;
    }
    if (const char* kind = g_mime_content_disposition_get_disposition(disposition)) {
        header.attachment = Lowered(Trimmed(kind)) == "attachment";
    }
    if (auto name = FileNameOf(g_mime_content_disposition_get_parameters(disposition), value,
                               "filename", header.problems)) {
        header.file_name = std::move(name);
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

std::optional<std::string> HeaderFieldValue(std::string_view block, std::string_view name) {
    std::optional<std::string> value;
    bool in_field = false;
    std::size_t pos = 0;
    while (const std::optional<std::string_view> next = NextHeaderLine(block, pos)) {
        const std::string_view line = *next;
        if (line.front() == ' ' || line.front() == '\t') {
            if (in_field) value->append(line);
            continue;
        }
        if (value) break;  // the field ended: the first of its name counts
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (line.starts_with("From ")) continue;
            break;
        }
        in_field = SameName(line.substr(0, colon), name);
        if (in_field) value = std::string(line.substr(colon + 1));
    }
    if (value) *value = std::string(Trimmed(*value));
    return value;
}

std::string DecodeHeaderWords(std::string_view text) {
    MimeOptions();  // GMime's charset tables, which the conversion reads
    std::vector<HeaderProblem> problems;
    return DecodeEncodedWords(text, problems);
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
