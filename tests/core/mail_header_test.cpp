// The header blocks of MIME parts and quoted-printable bodies (src/mail).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mail/part_header.h"
#include "mail/quoted_printable.h"

namespace {

using tavrel::mail::DerivedName;
using tavrel::mail::ParseHeaderBlock;
using tavrel::mail::PartHeader;
using tavrel::mail::QuotedPrintableDecoder;
using tavrel::mail::TransferEncoding;

struct HeaderRow {
    std::string block;
    std::string type, subtype, boundary;
    TransferEncoding encoding;
    std::optional<std::string> file_name;
    bool attachment;
};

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

TEST(PartHeader, ReadsSplitMessageFields) {
    const PartHeader header = ParseHeaderBlock(
        "Content-Type: message/partial; id=\"abc@host\";\r\n number=2; total=5\r\n");
    EXPECT_EQ(header.partial_id, "abc@host");
    EXPECT_EQ(header.partial_number, 2);
    EXPECT_EQ(header.partial_total, 5);
    EXPECT_FALSE(header.IsFile());
}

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
    EXPECT_EQ(DerivedName("mail.eml", 3, ParseHeaderBlock("Content-Type: application/pdf\n")),
              "mail.eml.part3.pdf");
    EXPECT_EQ(DerivedName("box", 12, ParseHeaderBlock("Content-Type: image/PNG\n")),
              "box.part12.png");
    EXPECT_EQ(DerivedName("a.msg", 1, ParseHeaderBlock("Content-Type: application/x-odd\n")),
              "a.msg.part1.bin");
}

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
        bool damaged = false;
        EXPECT_EQ(DecodeQp(row.lines, &damaged), row.expected) << row.lines[0].first;
        EXPECT_EQ(damaged, row.damaged) << row.lines[0].first;
    }
}

}  // namespace
