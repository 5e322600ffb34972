// The header blocks of MIME parts and quoted-printable bodies (src/mail).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mail/part_header.h"
#include "mail/quoted_printable.h"

namespace {

using tavrel::mail::DerivedName;
using tavrel::mail::HeaderProblem;
using tavrel::mail::ParseHeaderBlock;
using tavrel::mail::PartHeader;
using tavrel::mail::QuotedPrintableDecoder;
using tavrel::mail::TransferEncoding;

// One expected reading of a header block: media type and subtype, multipart boundary, transfer
// encoding, the file name if any, and whether the part is marked as an attachment.
struct HeaderRow {
    std::string block;
    std::string type, subtype, boundary;
    TransferEncoding encoding;
    std::optional<std::string> file_name;
    bool attachment;
};

// The empty block gives the defaults text/plain and 7bit. Type, subtype and encoding values are
// matched without regard to case: "Multipart/Mixed" becomes multipart/mixed and "BASE64" becomes
// kBase64. A quoted boundary keeps its blanks and colon. Lines folded with a space or a tab join
// the field above. An unrecognised encoding becomes kUnknown.
TEST(PartHeader, ReadsTypeBoundaryEncodingAndName) {
    const std::vector<HeaderRow> rows = {
        {"", "text", "plain", "", TransferEncoding::kSevenBit, std::nullopt, false},
        {"Content-Type: Multipart/Mixed; boundary=\"=_a b:c\"\r\nSubject: x\r\n", "multipart",
         "mixed", "=_a b:c", TransferEncoding::kSevenBit, std::nullopt, false},
        {"Content-Type: application/pdf;\n name=\"report.pdf\"\n"
         "Content-Transfer-Encoding: BASE64\n",
         "application", "pdf", "", TransferEncoding::kBase64, "report.pdf", false},
        {"Content-Type: text/plain; name=a.txt\n"
         "Content-Disposition: attachment;\n\tfilename=\"b.txt\"\n"
         "Content-Transfer-Encoding: quoted-printable\n",
         "text", "plain", "", TransferEncoding::kQuotedPrintable, "b.txt", true},
        {"Content-Type: application/octet-stream\nContent-Transfer-Encoding: x-uuencode\n",
         "application", "octet-stream", "", TransferEncoding::kUuencode, std::nullopt, false},
        {"Content-Transfer-Encoding: x-unheard-of\n", "text", "plain", "",
         TransferEncoding::kUnknown, std::nullopt, false},
    };
    for (const HeaderRow& row : rows) {
        const PartHeader header = ParseHeaderBlock(row.block);
        EXPECT_EQ(header.type, row.type) << row.block;
        EXPECT_EQ(header.subtype, row.subtype) << row.block;
        EXPECT_EQ(header.boundary, row.boundary) << row.block;
        EXPECT_EQ(header.encoding, row.encoding) << row.block;
        EXPECT_EQ(header.file_name, row.file_name) << row.block;
        EXPECT_EQ(header.attachment, row.attachment) << row.block;
    }
}

// The message/partial parameters are read across a folded CRLF line, and a partial is not counted
// as a file.
TEST(PartHeader, ReadsSplitMessageFields) {
    const PartHeader header = ParseHeaderBlock(
        "Content-Type: message/partial; id=\"abc@host\";\r\n number=2; total=5\r\n");
    EXPECT_EQ(header.partial_id, "abc@host");
    EXPECT_EQ(header.partial_number, 2);
    EXPECT_EQ(header.partial_total, 5);
    EXPECT_FALSE(header.IsFile());
}

// Each row expects the type and id to be read even when number or total is bad.
TEST(PartHeader, NamesWhatItCannotReadAndKeepsTheRest) {
    struct Row {
        std::string block;
        int number, total;
        std::size_t problems;
    };
    // "two" is unreadable, so number stays 0 with one problem while total keeps 3. Both -1 and
    // 99999999999 are rejected, giving two problems and zeros. Blanks around " 4 " are accepted. A
    // missing number or total stays 0 and is no problem.
    const std::vector<Row> rows = {
        {"Content-Type: message/partial; id=x; number=two; total=3\n", 0, 3, 1},
        {"Content-Type: message/partial; id=x; number=-1; total=99999999999\n", 0, 0, 2},
        {"Content-Type: message/partial; id=x; number= 4 ; total=4\n", 4, 4, 0},
        {"Content-Type: message/partial; id=x\n", 0, 0, 0},
    };
    for (const Row& row : rows) {
        const PartHeader header = ParseHeaderBlock(row.block);
        EXPECT_EQ(header.type + "/" + header.subtype, "message/partial") << row.block;
        EXPECT_EQ(header.partial_id, "x") << row.block;
        EXPECT_EQ(header.partial_number, row.number) << row.block;
        EXPECT_EQ(header.partial_total, row.total) << row.block;
        EXPECT_EQ(header.problems.size(), row.problems) << row.block;
    }
    // A type without a subtype leaves the default, named as a problem.
    const PartHeader bare = ParseHeaderBlock("Content-Type: image\n");
    EXPECT_EQ(bare.type + "/" + bare.subtype, "text/plain");
    EXPECT_EQ(bare.problems.size(), 1u);
}

// Hostile sizes: a header line of a mebibyte is read whole, and a name made of thousands of
// words in unknown charsets names a few problems, not one per word.
TEST(PartHeader, ReadsAHugeHeaderLine) {
    // The name is 1 << 20 = 1,048,576 bytes, passed through one folded parameter.
    const std::string name(1 << 20, 'n');
    const PartHeader header =
        ParseHeaderBlock("Content-Type: image/png;\r\n name=\"" + name + "\"\r\n");
    EXPECT_EQ(header.file_name, name);

    std::string words;
    // Here 20,000 encoded words cycle through 50 unknown charset names. Each word decodes its Q
    // text to "a", so the name becomes 20,000 'a' characters.
    for (int i = 0; i < 20000; ++i) words += "=?x-mystery-" + std::to_string(i % 50) + "?Q?a?=";
    const PartHeader wordy =
        ParseHeaderBlock("Content-Disposition: attachment; filename=\"" + words + "\"\n");
    EXPECT_EQ(wordy.file_name, std::string(20000, 'a'));
    // The problem count is bounded from 1 to 8 rather than one per word. The first problem names
    // x-mystery-0, the charset of the first word.
    EXPECT_GE(wordy.problems.size(), 1u);
    EXPECT_LE(wordy.problems.size(), 8u);
    EXPECT_EQ(wordy.problems.front(),
              (HeaderProblem{HeaderProblem::Kind::kUnknownCharset, "x-mystery-0"}));
}

// A non-text type, or a text type with a name, is a file. Unnamed text, multipart containers and
// message/rfc822 are not; the last is recognised as a message instead.
TEST(PartHeader, TellsFilesFromTextAndContainers) {
    EXPECT_TRUE(ParseHeaderBlock("Content-Type: image/png\n").IsFile());
    EXPECT_TRUE(ParseHeaderBlock("Content-Type: text/plain; name=x.txt\n").IsFile());
    EXPECT_FALSE(ParseHeaderBlock("Content-Type: text/html\n").IsFile());
    EXPECT_FALSE(ParseHeaderBlock("Content-Type: multipart/mixed; boundary=x\n").IsFile());
    const PartHeader message = ParseHeaderBlock("Content-Type: message/rfc822\n");
    EXPECT_TRUE(message.IsMessage());
    EXPECT_FALSE(message.IsFile());
}

TEST(DerivedName, NamesTheInputThePartAndTheTypesExtension) {
    struct Row {
        std::string input, type;
        int number;
        std::string expected;
    };
    // Each expected name is input, ".part", number and extension. The subtype is matched without
    // case ("PNG" gives .png) and jpeg maps to .jpg. Any other type, including "png-not", whose
    // prefix matches a known subtype, falls back to .bin.
    const std::vector<Row> rows = {
        {"mail.eml", "application/pdf", 3, "mail.eml.part3.pdf"},
        {"box", "image/PNG", 12, "box.part12.png"},
        {"news.nntp", "image/jpeg", 2, "news.nntp.part2.jpg"},
        {"a.msg", "application/zip", 5, "a.msg.part5.zip"},
        {"a.msg", "application/x-odd", 1, "a.msg.part1.bin"},
        {"a.msg", "image/png-not", 1, "a.msg.part1.bin"},
        {"a.msg", "application/octet-stream", 7, "a.msg.part7.bin"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DerivedName(row.input, row.number,
                              ParseHeaderBlock("Content-Type: " + row.type + "\n")),
                  row.expected)
            << row.type;
    }
}

// Feeds every (line, line end) pair in order to one decoder, appending to a single output. If
// damaged is given, it receives Damaged() once all lines are in.
std::string DecodeQp(const std::vector<std::pair<std::string, std::string>>& lines,
                     bool* damaged = nullptr) {
    QuotedPrintableDecoder decoder;
    std::string out;
    for (const auto& [line, end] : lines) decoder.DecodeLine(line, end, out);
    if (damaged != nullptr) *damaged = decoder.Damaged();
    return out;
}

TEST(QuotedPrintable, DecodesEscapesSoftBreaksAndLineEnds) {
    struct Row {
        std::vector<std::pair<std::string, std::string>> lines;
        std::string expected;
        bool damaged;
    };
    // Escapes decode in either letter case. A trailing '=' is a soft break that drops the line
    // end, even with blanks after it. Plain trailing blanks are kept. Bad escapes such as "=G1"
    // and a lone "=4" are copied as they are and mark the body damaged. A final '=' with no line
    // end simply vanishes.
    const std::vector<Row> rows = {
        {{{"a=3Db=3db", "\r\n"}, {"end", ""}}, "a=b=b\r\nend", false},
        {{{"soft=", "\n"}, {"break", "\n"}}, "softbreak\n", false},
        {{{"blanks after=  \t", "\r\n"}, {"x", ""}}, "blanks afterx", false},
        {{{"kept  ", "\n"}}, "kept  \n", false},
        {{{"bad=G1 and =4", "\n"}}, "bad=G1 and =4\n", true},
        {{{"last=", ""}}, "last", false},
        {{{"=C3=BC=e2=82=ac", ""}}, "\xC3\xBC\xE2\x82\xAC", false},
    };
    for (const Row& row : rows) {
        // Starts false for each row so one damaged row cannot carry over to the next.
        bool damaged = false;
        EXPECT_EQ(DecodeQp(row.lines, &damaged), row.expected) << row.lines[0].first;
        EXPECT_EQ(damaged, row.damaged) << row.lines[0].first;
    }
}

}  // namespace
