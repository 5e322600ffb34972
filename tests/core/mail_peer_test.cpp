// The mail library judged live against Python's email package: the type, boundary, file name
// and disposition it reads from header blocks, and the bytes of quoted-printable bodies, must
// be what Python's parser gives, except where a row says why Tavrel is deliberately different.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "mail/part_header.h"
#include "mail/quoted_printable.h"
#include "python_mail.h"
#include "test_support.h"

namespace {

using tavrel::mail::ParseHeaderBlock;
using tavrel::mail::PartHeader;
using tavrel::mail::QuotedPrintableDecoder;
using tavrel::testing::ReadFile;
using tavrel::testing::RunCommand;
using tavrel::testing::ShellQuote;
using tavrel::testing::TempDir;
using tavrel::testing::WriteFile;

// For each file named on its command line, a header block (h...) or a quoted-printable body
// (q...), one line: the name, then tab-separated hex of what Python's email reads ("-" for
// nothing). A header block: content type, boundary, file name, disposition. A body: its bytes.
constexpr const char* kPeerScript = R"(import email, email.policy, sys
def hx(value):
    if value is None: return '-'
    if isinstance(value, str): value = value.encode('utf-8', 'surrogateescape')
    return value.hex() or '='
for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    if name.startswith('h'):
        m = email.message_from_bytes(data + b'\n', policy=email.policy.default)
        fields = [m.get_content_type(), m.get_param('boundary'), m.get_filename(),
                  m.get_content_disposition()]
    else:
        m = email.message_from_bytes(b'Content-Transfer-Encoding: quoted-printable\n\n' + data,
                                     policy=email.policy.default)
        fields = [m.get_payload(decode=True)]
    print(name, *[hx(f) for f in fields], sep='\t')
)";

std::string Hex(const std::optional<std::string>& value) {
    if (!value) return "-";
    if (value->empty()) return "=";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : *value) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// Runs the script over files written from `inputs` (named by their keys); returns each
// file's line of fields, by name.
std::map<std::string, std::vector<std::string>> AskPython(
    const TempDir& dir, const std::map<std::string, std::string>& inputs) {
    WriteFile(dir / "peer.py", kPeerScript);
    std::string args;
    for (const auto& [name, bytes] : inputs) {
        WriteFile(dir / name, bytes);
        args += " " + name;
    }
    const auto run = RunCommand("cd " + ShellQuote(dir.path()) + " && python3 peer.py" + args);
    EXPECT_EQ(run.status, 0) << run.out;
    std::map<std::string, std::vector<std::string>> answers;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        const std::string name = fields.front();
        fields.erase(fields.begin());
        answers[name] = fields;
    }
    return answers;
}

std::vector<std::string> Fields(const PartHeader& header) {
    const bool disposed = header.attachment;
    return {Hex(header.type + "/" + header.subtype),
            Hex(header.IsMultipart() && !header.boundary.empty()
                    ? std::optional<std::string>(header.boundary)
                    : std::nullopt),
            Hex(header.file_name), disposed ? Hex(std::string("attachment")) : ""};
}

// Header blocks on which Tavrel reads what Python's email reads.
const std::vector<std::string> kAgreedBlocks = {
    "",
    "Subject: no type at all\n",
    "Content-Type: Multipart/Mixed; boundary=\"=_a b:c,d?\"\r\nSubject: x\r\n",
    "Content-Type: multipart/alternative; boundary=\"a\\\"b\"\n",
    "Content-Type: multipart/mixed; boundary=plain_token.1\n",
    "Content-Type: multipart/mixed;\n\tboundary=\"folded\"\n",
    "Content-Type: image/png\nContent-Type: text/plain\n",
    "Content-Type: TEXT\n",
    "Content-Type: application/pdf; name*=utf-8''Gr%C3%BC%C3%9Fe.pdf\n",
    "Content-Disposition: attachment; filename*=utf-8''Gr%C3%BC%C3%9Fe.pdf\r\n",
    "Content-Disposition: attachment;\n filename*0*=iso-8859-1''Gr%FC;\n filename*1*=%DFe.pdf\n",
    "Content-Disposition: attachment;\r\n filename*0=\"long\";\r\n filename*1=\"name.txt\"\r\n",
    "Content-Disposition: attachment; filename*=windows-1252''%80uro.txt\n",
    "Content-Disposition: attachment; filename=\"=?utf-8?B?R3LDvMOfZS5wZGY=?=\"\n",
    "Content-Disposition: attachment; filename=\"=?iso-8859-1?Q?Gr=FC=DFe.pdf?=\"\n",
    "Content-Disposition: attachment; filename=\"=?utf-8?Q?a?= =?utf-8?Q?b?=.txt\"\n",
    "Content-Disposition: attachment; filename=\"Gr\xc3\xbc\xc3\x9f e.pdf\"\n",
    "Content-Disposition: attachment; filename=\"a.txt\"; filename=\"b.txt\"\n",
    "Content-Disposition: attachment; filename=\"  spaced.txt  \"\n",
    "Content-Disposition: ATTACHMENT\nContent-Type: text/plain; name=\"\"\n",
    "Content-Type: application/octet-stream; name=\"by-type.bin\"\n"
    "Content-Disposition: attachment; filename=\"by-disposition.bin\"\n",
    "Content-Type: text/plain; name=\"semi;colon.txt\"\n",
    "Content-Disposition: inline; filename=shown.png\nContent-Type: image/png\n",
    "Content-Type: application/zip\nno field here\nContent-Disposition: attachment; "
    "filename=after.zip\n",
    "From someone Thu Dec 17 10:00:00 2026\nContent-Type: image/gif\n",
    "Content-Type: text/plain/extra\n",
    "Content-Type: application/x-foo; name=\"a\\\\b\"\n",
    "Content-Type: application/x-foo; NAME=upper.bin\n",
    "Content-Type: application/x-foo; name = spaced.bin\n",
    "Content-Type: application/x-foo;; name=x.bin;\n",
    "Content-Type: application/x-foo; name=\"unclosed.bin\n",
    "Content-Disposition: attachment; filename*=''plain.bin\n",
    "Content-Disposition: attachment; filename*=utf-8'en'%41%42\n",
    "Content-Disposition: attachment; filename=\"dir/sub/x.bin\"\n",
    "Content-Type: multipart/mixed\n",
    "content-type: IMAGE/Png\n",
    "Content-Type : image/png\n",
    "Content-Type:image/png\n",
    "Content-Type: application/x-foo; name=\"=?utf-8?Q?a?=\"; filename=b\n",
    "Content-Type: multipart/mixed; charset=\"x;boundary=wrong\"; boundary=right\n",
    "Content-Disposition: attachment; x=\"p;q\\\";filename=r\"; filename=\"kept.bin\"\n",
    "Content-Disposition: attachment; size=10; filename*1=\"b.bin\"; filename*0=\"a\"\n",
};

TEST(MailPeer, ReadsHeaderBlocksAsPythonsEmailDoes) {
    if (!tavrel::testing::HaveCommand("python3")) GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    std::map<std::string, std::string> inputs;
    for (std::size_t i = 0; i < kAgreedBlocks.size(); ++i) {
        inputs["h" + std::to_string(i)] = kAgreedBlocks[i];
    }
    const auto answers = AskPython(dir, inputs);
    ASSERT_EQ(answers.size(), kAgreedBlocks.size());
    for (std::size_t i = 0; i < kAgreedBlocks.size(); ++i) {
        std::vector<std::string> python = answers.at("h" + std::to_string(i));
        ASSERT_EQ(python.size(), 4u);
        // Python names every disposition; Tavrel tells only an attachment.
        if (python[3] != Hex(std::string("attachment"))) python[3] = "";
        EXPECT_EQ(Fields(ParseHeaderBlock(kAgreedBlocks[i])), python) << kAgreedBlocks[i];
    }
}

// Where Python's email gives something that would lose a name, Tavrel keeps what the text
// holds: bytes it can't convert stay bytes (Python puts U+FFFD in their place), an encoded
// word outside quotes is undone (Python finds no name at all), an unquoted name with blanks
// is kept whole (Python keeps its first word) and the pieces of a continued name are joined
// when one is missing (Python stops at the gap).
TEST(MailPeer, KeepsNamesPythonLoses) {
    struct Row {
        std::string block;
        std::string file_name;
        bool problem;
    };
    const std::vector<Row> rows = {
        {"Content-Type: application/x-foo; name=a b c\n", "a b c", false},
        {"Content-Disposition: attachment; filename*0=a; filename*2=c\n", "ac", false},
        {"Content-Disposition: attachment; filename=\"Gr\xfc\xdf"
         "e.pdf\"\n",
         "Gr\xfc\xdf"
         "e.pdf",
         false},
        {"Content-Disposition: attachment; filename*=x-unknown''%E4b.txt\n",
         "\xe4"
         "b.txt",
         true},
        {"Content-Type: image/png;\n name*0*=x-mystery''%E4;\n name*1*=b.png\n",
         "\xe4"
         "b.png",
         true},
        {"Content-Disposition: attachment; filename*=utf-8''%FC.txt\n", "\xfc.txt", false},
        {"Content-Disposition: attachment; filename=\"=?x-unknown?Q?Gr=FC=DFe.pdf?=\"\n",
         "Gr\xfc\xdf"
         "e.pdf",
         true},
        {"Content-Disposition: attachment; filename=\"=?x-mystery?B?5GI=?=.txt\"\n",
         "\xe4"
         "b.txt",
         true},
        {"Content-Disposition: attachment; filename=\"=?utf-8?Q?Gr=FC.pdf?=\"\n", "Gr\xfc.pdf",
         false},
        {"Content-Disposition: attachment; filename==?utf-8?B?R3LDvMOfZS5wZGY=?=\n",
         "Gr\xc3\xbc\xc3\x9f"
         "e.pdf",
         false},
    };
    for (const Row& row : rows) {
        const PartHeader header = ParseHeaderBlock(row.block);
        EXPECT_EQ(header.file_name, row.file_name) << row.block;
        EXPECT_EQ(!header.problems.empty(), row.problem) << row.block;
    }
}

// Blanks around the '/' of a type, or a side of it missing: Python keeps the text as it
// stands ("image/ png", "/plain"), which names no type; Tavrel reads the type, or keeps the
// default and names the problem.
TEST(MailPeer, ReadsTypesPythonKeepsAsText) {
    EXPECT_EQ(ParseHeaderBlock("Content-Type: image/ png\n").subtype, "png");
    EXPECT_EQ(ParseHeaderBlock("Content-Type: image /png\n").type, "image");
    const PartHeader half = ParseHeaderBlock("Content-Type: /plain\n");
    EXPECT_EQ(half.type + "/" + half.subtype, "text/plain");
    EXPECT_EQ(half.problems.size(), 1u);
}

// Quoted-printable bodies, fed line by line as the scanner hands them over: each line without
// its end, the end ("\r\n", "\n" or "" for a last line without one) apart.
std::string DecodeBody(std::string_view body, bool* damaged = nullptr) {
    QuotedPrintableDecoder decoder;
    std::string out;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        std::string_view line_end = "\n";
        if (end == std::string_view::npos) {
            end = body.size();
            line_end = "";
        }
        std::string_view line = body.substr(pos, end - pos);
        if (!line_end.empty() && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            line_end = "\r\n";
        }
        decoder.DecodeLine(line, line_end, out);
        pos = end + 1;
    }
    if (damaged != nullptr) *damaged = decoder.Damaged();
    return out;
}

TEST(MailPeer, DecodesQuotedPrintableAsPythonsEmailDoes) {
    if (!tavrel::testing::HaveCommand("python3")) GTEST_SKIP() << "python3 is not installed";
    struct Row {
        std::string body;
        bool damaged;
    };
    const std::vector<Row> rows = {
        {"plain text\nand more\n", false},
        {"a=3Db =3d lower=e9\r\nCRLF kept\r\n", false},
        {"soft=\nbreak and soft=\r\nbreak on CRLF\r\n", false},
        {"kept blanks  \t\nlast line without an end", false},
        {"last line soft=", false},
        {"=C3=BC=E2=82=AC=00=FF\n", false},
        {"bad =G1 and =4\nand =\x01\n", true},
        {"double ==41 equals\n", true},
        {"=\n=\n\n", false},
        {"", false},
    };
    TempDir dir;
    std::map<std::string, std::string> inputs;
    for (std::size_t i = 0; i < rows.size(); ++i) inputs["q" + std::to_string(i)] = rows[i].body;
    const auto answers = AskPython(dir, inputs);
    ASSERT_EQ(answers.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bool damaged = false;
        EXPECT_EQ(std::vector<std::string>{Hex(DecodeBody(rows[i].body, &damaged))},
                  answers.at("q" + std::to_string(i)))
            << rows[i].body;
        EXPECT_EQ(damaged, rows[i].damaged) << rows[i].body;
    }
}

// RFC 2045 asks a decoder to drop the blanks a transport may have put after a soft break's
// '=': Tavrel does (the line goes on), Python keeps "=  " and the line end.
TEST(MailPeer, TakesASoftBreakFollowedByBlanks) {
    EXPECT_EQ(DecodeBody("one= \t\r\ntwo=  \nthree\n"), "onetwothree\n");
}

// The harness the message tests hold Tavrel's outputs against: leaves in walk order, numbered
// as header blocks are counted, with their names and bytes.
TEST(MailPeer, PythonHarnessTakesOutEveryFileLeaf) {
    if (!tavrel::testing::HaveCommand("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::string inner =
        "Content-Type: multipart/mixed; boundary=in\n\n--in\n"
        "Content-Type: application/octet-stream\nContent-Disposition: attachment;"
        " filename=\"dir/inner.bin\"\nContent-Transfer-Encoding: base64\n\nAAEC\n--in--\n";
    const std::string mail =
        "From: a@b\nContent-Type: multipart/mixed; boundary=\"out\"\n\n"
        "--out\nContent-Type: text/plain\n\nthe letter\n"
        "--out\nContent-Type: application/pdf; name*=utf-8''Gr%C3%BC%C3%9Fe.pdf\n"
        "Content-Transfer-Encoding: base64\n\nJVBERg==\n"
        "--out\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\niVBO\n"
        "--out\nContent-Type: text/plain; name=notes.txt\n"
        "Content-Transfer-Encoding: quoted-printable\n\na=3Db=\nc\n"
        "--out\nContent-Type: message/rfc822\n\n" +
        inner + "--out--\n";
    TempDir dir;
    WriteFile(dir / "mail.eml", mail);
    const auto leaves = tavrel::testing::PythonMailLeaves(dir / "mail.eml");
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_EQ(leaves[0].number, 3);
    EXPECT_EQ(leaves[0].file_name,
              "Gr\xc3\xbc\xc3\x9f"
              "e.pdf");
    EXPECT_EQ(leaves[0].bytes, "%PDF");
    EXPECT_EQ(leaves[1].number, 4);
    EXPECT_EQ(leaves[1].file_name, std::nullopt);
    EXPECT_EQ(leaves[1].content_type, "image/png");
    EXPECT_EQ(leaves[1].bytes, "\x89PN");
    EXPECT_EQ(leaves[2].bytes, "a=bc");
    EXPECT_EQ(leaves[3].number, 8);  // after the message part (6) and the message it holds (7)
    EXPECT_EQ(leaves[3].bytes, std::string("\0\1\2", 3));

    TempDir out;
    EXPECT_EQ(tavrel::testing::WritePythonLeaves(dir / "mail.eml", "mail.eml", out.path()),
              (std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f"
                                        "e.pdf",
                                        "mail.eml.part4.png", "notes.txt", "inner.bin"}));
    EXPECT_EQ(ReadFile(out / "mail.eml.part4.png"), "\x89PN");

    // A mailbox: the count goes on from one message to the next.
    WriteFile(dir / "box", "From a@b Thu Dec 17 10:00:00 2026\n" + mail +
                               "\nFrom c@d Thu Dec 17 11:00:00 2026\n"
                               "Content-Type: image/gif\nContent-Transfer-Encoding: base64\n\n"
                               "R0lG\n");
    const auto boxed = tavrel::testing::PythonMailLeaves(dir / "box", true);
    ASSERT_EQ(boxed.size(), 5u);
    EXPECT_EQ(boxed[4].number, 9);
    EXPECT_EQ(boxed[4].bytes, "GIF");
}

}  // namespace
