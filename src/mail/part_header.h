// The header block of one MIME part, read into what the decode pass needs: the part's type,
// its boundary, its transfer encoding, the file name it carries and the fields of a split
// message (message/partial).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::mail {

enum class TransferEncoding {
    kSevenBit,
    kEightBit,
    kBinary,
    kBase64,
    kQuotedPrintable,
    kUuencode /* x-uuencode, uuencode, x-uue */,
    kUnknown
};

// Something of a header block that could not be read; the user's words for it are the runs'.
struct HeaderProblem {
    enum class Kind {
        kNoFieldName,            // a line that is neither a field nor a field's continuation
        kUnreadableType,         // Content-Type
        kUnreadableDisposition,  // Content-Disposition
        kUnreadablePartNumber,   // message/partial's number=
        kUnreadablePartTotal,    // message/partial's total=
        kUnknownCharset,         // of a file name; `detail` names it
        kCharsetDoesNotHold,     // a file name's bytes are not in its charset; `detail` names it
    };
    Kind kind;
    std::string detail;  // the charset, cut to a few dozen characters; "" for the others
    bool operator==(const HeaderProblem&) const = default;
};

struct PartHeader {
    std::string type = "text", subtype = "plain";  // lower case; the defaults of a bare part
    std::string boundary;  // multipart/*: the boundary parameter, raw; "" if none
    TransferEncoding encoding = TransferEncoding::kSevenBit;
    // Content-Disposition filename, else Content-Type name; parameter continuations with
    // their charsets and encoded words undone into UTF-8; bytes kept as they are where the
    // charset is unknown or the result is not valid UTF-8.
    std::optional<std::string> file_name;
    bool attachment = false;  // Content-Disposition: attachment
    // message/partial
    std::string partial_id;
    int partial_number = 0, partial_total = 0;
    // What could not be read (e.g. an unknown charset), for a warning; the fields above still
    // hold what was read.
    std::vector<HeaderProblem> problems;

    bool IsMultipart() const;  // multipart/*
    bool IsMessage() const;    // message/rfc822
    // A leaf that becomes a file: a name, or a type that is not text/*, multipart/* or
    // message/*.
    bool IsFile() const;
};

// `block`: the header lines as they stand in the text (line ends included, folded lines
// included), without the blank line that ends them. Never fails: what it cannot read is left
// at the defaults and named in `problems`. Bounded time and memory for any input.
PartHeader ParseHeaderBlock(std::string_view block);

// The value of the first field named `name` (in any case) of a header block given as
// ParseHeaderBlock takes it, unfolded (the line ends of its folded lines taken out, the blanks
// that start them kept), blanks around it trimmed; nothing when the block has no such field.
std::optional<std::string> HeaderFieldValue(std::string_view block, std::string_view name);

// A header's text (a Subject) with its encoded words ("=?charset?B?...?=", "=?charset?Q?...?=")
// undone into UTF-8, as a file name's are; a word of an unknown charset keeps its bytes.
std::string DecodeHeaderWords(std::string_view text);

// The name of a leaf with none: the input's name and the part's number, with the extension
// the type plainly gives ("image/png" -> ".png", "application/pdf" -> ".pdf", else ".bin"),
// e.g. DerivedName("mail.eml", 3, header) -> "mail.eml.part3.pdf".
std::string DerivedName(std::string_view input_name, int part_number, const PartHeader& header);

}  // namespace tavrel::mail
