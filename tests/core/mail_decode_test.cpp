// Saved messages, mailboxes and articles: every attachment decoded where it lies, compared with
// what Python's email package extracts from the same mails; damaged structure decoded as far
// as it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runs/file_jobs.h"
#include "test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

using Files = std::map<std::string, std::string>;

struct MailOutcome {
    bool complete = false;
    std::vector<std::string> log;
    Files files;  // what the output folder holds afterwards
};

MailOutcome DecodeMail(const std::string& path, const std::string& folder) {
    fs::create_directories(folder);
    JobOptions options;
    options.output_folder = folder;
    const testing::JobsOutcome run = testing::RunJobs(
        options, [&](FileJobs& jobs) { return jobs.DecodeFiles(std::vector{path}); });
    MailOutcome outcome{run.complete, run.log, {}};
    for (const auto& entry : fs::directory_iterator(folder))
        outcome.files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return outcome;
}

Files FilesIn(const std::string& folder) {
    Files files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

// Builds mails with Python's email package and writes, for each, what that package extracts:
// every part that names a file or is not text, under its name (a nameless one under the name
// the decode derives: the mail's name, the part's place in the walk from 1, the type's
// extension), and the uu section inside a text part under its begin line's name.
constexpr const char* kMailScript = R"PY(
import os, sys, binascii, random, email, email.policy, mailbox
from email.message import EmailMessage
from email import message_from_bytes

out = sys.argv[1]
rnd = random.Random(22)
def blob(n): return bytes(rnd.randrange(256) for _ in range(n))
def uu(name, data):
    s = 'begin 644 %s\n' % name
    for i in range(0, len(data), 45): s += binascii.b2a_uu(data[i:i + 45]).decode()
    return s + '`\nend\n'

mails = {}
# Nested multiparts, a name in RFC 2231 form, a message inside the message, a nameless file.
m = EmailMessage()
m['From'] = 'a@example.com'; m['Subject'] = 'nested'
m.set_content('Hello,\nthe files.\n')
m.add_alternative('<p>Hello</p>', subtype='html')
m.make_mixed()
m.add_attachment(blob(5000), maintype='application', subtype='pdf',
                 filename=('utf-8', '', 'Gr\u00fc\u00dfe.pdf'))
inner = EmailMessage()
inner['Subject'] = 'inner'
inner.set_content('inner text\n')
inner.add_attachment(blob(700), maintype='image', subtype='png', filename='dot.png')
m.add_attachment(inner)
nameless = EmailMessage()
nameless.set_content(blob(300), maintype='application', subtype='pdf')
m.attach(nameless)
mails['nested.eml'] = m.as_bytes(policy=email.policy.default)
# Quoted-printable: an attachment, and uu text inside a body (its '=' escaped), CRLF ends.
m = EmailMessage()
m['Subject'] = 'qp'
m.set_content('see below\n\n' + uu('inside=1.bin', blob(400)) + 'bye \n', cte='quoted-printable')
m.add_attachment('a line with = signs and trailing blanks   \n' + 'x' * 200 + '\nlast line',
                 filename='notes.txt', cte='quoted-printable')
m.add_attachment('plain seven bit\nsecond line\n', filename='seven.txt', cte='7bit')
mails['qp-crlf.eml'] = m.as_bytes(policy=email.policy.SMTP)
# A text part in base64 whose text holds a uu section, in a message inside the message.
m = EmailMessage()
m['Subject'] = 'forwarded'
m.set_content('the forwarded note\n')
inner = EmailMessage()
inner['Subject'] = 'note'
inner.set_content('see\n' + uu('in-base64.bin', blob(250)) + 'end of note\n', cte='base64')
m.add_attachment(inner)
mails['forwarded.eml'] = m.as_bytes(policy=email.policy.default)
# A mailbox of two messages, the first with a body line that starts "From ".
box_path = os.path.join(out, 'box.mbox')
box = mailbox.mbox(box_path)
for k in range(2):
    m = EmailMessage()
    m['Subject'] = 'message %d' % k
    m.set_content('From the start\nbody %d\n' % k)
    m.add_attachment(blob(1000 + k), maintype='application', subtype='octet-stream',
                     filename='box%d.bin' % k)
    box.add(m)
box.close()
for name, data in mails.items():
    open(os.path.join(out, name), 'wb').write(data)

def expect(name, messages, number_from):
    folder = os.path.join(out, 'expect', name); os.makedirs(folder, exist_ok=True)
    number = number_from
    for msg in messages:
        for part in msg.walk():
            number += 1
            if part.is_multipart() or part.get_content_type() == 'message/rfc822': continue
            fn = part.get_filename()
            payload = part.get_payload(decode=True)
            if fn is None and part.get_content_maintype() == 'text':
                lines = payload.decode('latin-1').splitlines()
                if any(l.startswith('begin 644 ') for l in lines):
                    at = next(i for i, l in enumerate(lines) if l.startswith('begin 644 '))
                    data = b''
                    for l in lines[at + 1:]:
                        if l == 'end': break
                        data += binascii.a2b_uu(l)
                    open(os.path.join(folder, lines[at][10:]), 'wb').write(data)
                continue
            if fn is None:
                ext = {'application/pdf': '.pdf', 'image/png': '.png'}.get(
                    part.get_content_type(), '.bin')
                fn = '%s.part%d%s' % (name, number, ext)
            open(os.path.join(folder, fn), 'wb').write(payload)
for name, data in mails.items():
    expect(name, [message_from_bytes(data, policy=email.policy.default)], 0)
expect('box.mbox', list(mailbox.mbox(box_path)), 0)
)PY";

TEST(MailDecode, AttachmentsEqualWhatPythonsEmailExtracts) {
    if (!testing::HaveCommand("python3")) GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    WriteFile(dir / "mails.py", kMailScript);
    const auto made = RunCommand("python3 " + ShellQuote(dir / "mails.py") + " " +
                                 ShellQuote(dir.path()) + " 2>&1");
    ASSERT_EQ(0, made.status) << made.out;
    for (const char* name : {"nested.eml", "qp-crlf.eml", "forwarded.eml", "box.mbox"}) {
        const Files want = FilesIn(dir / ("expect/" + std::string(name)));
        ASSERT_FALSE(want.empty()) << name;
        const MailOutcome got = DecodeMail(dir / name, dir / ("out/" + std::string(name)));
        EXPECT_TRUE(got.complete) << name;
        EXPECT_EQ(want, got.files) << name;
        // One "Created file :" line per file, in the order met.
        std::size_t created = 0;
        for (const std::string& line : got.log)
            created += line.rfind("Created file :", 0) == 0 ? 1 : 0;
        EXPECT_EQ(want.size(), created) << name;
    }
}

std::string Base64Of(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto at = [&](std::size_t k) {
            return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
        };
        const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        text += kAlphabet[v >> 18];
        text += kAlphabet[(v >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
        if (text.size() % 77 == 76) text += '\n';
    }
    return text + "\n";
}

std::string Attachment(const std::string& boundary, const std::string& name,
                       const std::string& body, const std::string& encoding = "base64") {
    return "--" + boundary + "\nContent-Type: application/octet-stream; name=\"" + name +
           "\"\nContent-Transfer-Encoding: " + encoding + "\n\n" + body;
}

std::string Multipart(const std::string& boundary) {
    return "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
}

bool HasWarning(const std::vector<std::string>& log, const std::string& part) {
    for (const std::string& line : log)
        if (line.rfind("Warning : ", 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
}

struct DamageRow {
    const char* what;
    std::string mail;
    Files files;                        // beside the mail itself
    std::vector<std::string> warnings;  // a warning holds each
};

TEST(MailDecode, DamagedStructureGivesWhatIsThereAndSaysWhatIsCut) {
    const std::string data = testing::SampleBytes(3000);
    std::string deep;  // 300 multiparts, one inside the other, the file in the innermost
    for (int level = 0; level < 300; ++level) {
        deep += (level == 0 ? std::string("MIME-Version: 1.0\n")
                            : "--l" + std::to_string(level - 1) + "\n") +
                "Content-Type: multipart/mixed; boundary=l" + std::to_string(level) + "\n\n";
    }
    deep += Attachment("l299", "deep.bin", Base64Of(data));
    for (int level = 299; level >= 0; --level) deep += "--l" + std::to_string(level) + "--\n";
    std::string tiny = Multipart("t");  // 20,000 text parts, then a file
    for (int part = 0; part < 20000; ++part) tiny += "--t\n\nx\n";
    tiny += Attachment("t", "after.bin", Base64Of(data)) + "--t--\n";
    const std::vector<DamageRow> rows = {
        {"cut base64, no closing boundary",
         Multipart("b") + Attachment("b", "whole.bin", Base64Of("ABCDEF")) +
             Attachment("b", "cut.bin", "QUJDRE\n") + Attachment("b", "end.bin", "QUJD\nQUJD\n"),
         {{"whole.bin", "ABCDEF"}, {"cut.bin", "ABCD"}, {"end.bin", "ABCABC"}},
         {"the base64 text ended inside a group; cut.bin is incomplete",
          "the message ended before the closing boundary of its part; end.bin is incomplete"}},
        {"a name in an unknown charset",
         Multipart("b") +
             "--b\nContent-Type: application/octet-stream; name*=x-nothing''caf%E9.bin\n"
             "Content-Transfer-Encoding: base64\n\nQUJD\n--b--\n",
         {{"caf\xE9.bin", "ABC"}},
         {"its header could not be read whole (an unknown charset (x-nothing) in a file name)"}},
        {"a header line of a megabyte: that part is text, the next one a file",
         Multipart("b") + "--b\nContent-Type: application/octet-stream; name=lost.bin\nX-Long: " +
             std::string(1 << 20, 'a') + "\nContent-Transfer-Encoding: base64\n\nQUJD\n" +
             Attachment("b", "next.bin", "QUJD\n") + "--b--\n",
         {{"next.bin", "ABC"}},
         {}},
        {"300 levels of nesting", deep, {{"deep.bin", data}}, {}},
        {"20,000 tiny parts", tiny, {{"after.bin", data}}, {}},
    };
    for (const DamageRow& row : rows) {
        TempDir dir;
        WriteFile(dir / "mail.eml", row.mail);
        MailOutcome got = DecodeMail(dir / "mail.eml", dir.path());
        got.files.erase("mail.eml");
        EXPECT_EQ(row.files, got.files) << row.what;
        EXPECT_EQ(row.warnings.empty(), got.complete) << row.what;
        for (const std::string& warning : row.warnings)
            EXPECT_TRUE(HasWarning(got.log, warning)) << row.what << ": " << warning;
    }
}

// A mail saved in two pieces and joined by Decode Multipart: the join's checks see the
// attachment's base64 lines as lines of the format, so no piece is taken for a stray file.
TEST(MailDecode, AMailInPiecesJoinsWithoutWarnings) {
    TempDir dir;
    const std::string data = testing::RandomBytes(3000, 22);
    const std::string body = Base64Of(data);
    const std::size_t cut = 20 * 77;  // after twenty whole lines of 76 characters
    WriteFile(dir / "mail1.txt",
              Multipart("b") + Attachment("b", "report.pdf", body.substr(0, cut)));
    WriteFile(dir / "mail2.txt", body.substr(cut) + "--b--\n");
    JobOptions options;
    fs::create_directories(dir / "out");
    options.output_folder = dir / "out";
    const testing::JobsOutcome run = testing::RunJobs(options, [&](FileJobs& jobs) {
        return jobs.DecodeParts({dir / "mail1.txt", dir / "mail2.txt"});
    });
    EXPECT_TRUE(run.complete);
    // Parts in one folder are logged by their names.
    EXPECT_EQ((std::vector<std::string>{"Decoding mail1.txt", "Decoding mail2.txt",
                                        "Created file :report.pdf"}),
              run.log);
    EXPECT_EQ(data, ReadFile(dir / "out/report.pdf"));
}

TEST(MailDecode, CutOutputIsKeptBesideAnExistingFile) {
    TempDir dir;
    WriteFile(dir / "mail.eml",
              Multipart("b") + Attachment("b", "report.pdf", "QUJDRE\n") + "--b--\n");
    WriteFile(dir / "report.pdf", "the user's own");
    const MailOutcome got = DecodeMail(dir / "mail.eml", dir.path());
    EXPECT_FALSE(got.complete);
    EXPECT_EQ("the user's own", got.files.at("report.pdf"));
    std::size_t beside = 0;
    for (const auto& [name, bytes] : got.files) beside += bytes == "ABCD" ? 1 : 0;
    EXPECT_EQ(1u, beside);
}

// The header block of a message that is one 7bit attachment named `name`.
std::string SinglePart(const std::string& name) {
    return "MIME-Version: 1.0\nContent-Type: application/octet-stream; name=\"" + name +
           "\"\nContent-Transfer-Encoding: 7bit\n\n";
}

TEST(MailDecode, MailboxesAndArticlesGiveEachMessagesFiles) {
    struct Row {
        const char* what;
        std::string text;
        Files files;
    };
    // The line end before a boundary line is the boundary's.
    const std::string seven = "From the first line\n>From the second\n.a dot";
    const std::vector<Row> rows = {
        // A separator line ends a message (and its open multipart); quoted "From " lines of a
        // body lose one '>'.
        {"mailbox",
         "From a@example.com Thu Dec 17 22:00:00 2026\n" + Multipart("b") +
             Attachment("b", "one.txt", ">From the first line\n>>From the second\n.a dot\n",
                        "7bit") +
             "--b--\n\nFrom b@example.com Thu Dec 17 22:01:00 2026\n" + Multipart("c") +
             Attachment("c", "two.bin", "QUJD\n") + "--c--\n",
         {{"one.txt", seven}, {"two.bin", "ABC"}}},
        // An article's lines that begin with a dot have a second one in front, and a lone dot
        // ends it; the next article follows.
        {"articles",
         "222 0 <a@example>\n" + Multipart("b") +
             Attachment("b", "one.txt", "From the first line\n>From the second\n..a dot\n",
                        "7bit") +
             "--b--\n.\n220 0 <b@example>\n" + Multipart("c") +
             Attachment("c", "two.bin", "QUJD\n") + "--c--\n.\n",
         {{"one.txt", seven}, {"two.bin", "ABC"}}},
        // An article without MIME headers after one with them is read as an article still:
        // its yEnc line of one '.' (the byte 4) comes doubled.
        {"an article after a MIME article",
         "222 0 <a@example>\n" + Multipart("b") + Attachment("b", "one.bin", "QUJD\n") +
             "--b--\n.\n220 0 <b@example>\nSubject: four\n\n=ybegin line=128 size=1 "
             "name=four.bin\n..\n=yend size=1 crc32=d56f2b94\n.\n",
         {{"one.bin", "ABC"}, {"four.bin", "\x04"}}},
        // ... and a MIME article after that one is a message again.
        {"a MIME article after a plain one",
         "222 0 <a@example>\n" + Multipart("b") + Attachment("b", "one.bin", "QUJD\n") +
             "--b--\n.\n220 0 <b@example>\nSubject: plain\n\nno files here\n.\n"
             "220 0 <c@example>\n" +
             Multipart("c") + Attachment("c", "three.bin", "QUJD\n") + "--c--\n.\n",
         {{"one.bin", "ABC"}, {"three.bin", "ABC"}}},
        // The blank line before a separator line, or at the end of the mailbox, ends the
        // message rather than belonging to its last part.
        {"mailbox of single parts",
         "From a@example.com Thu Dec 17 22:00:00 2026\n" + SinglePart("one.txt") +
             "hello\nworld\n\nFrom b@example.com Thu Dec 17 22:01:00 2026\n" +
             SinglePart("two.txt") + "second\r\n\r\n\n\n",
         {{"one.txt", "hello\nworld\n"}, {"two.txt", "second\r\n\r\n\n"}}},
    };
    for (const Row& row : rows) {
        TempDir dir;
        WriteFile(dir / "saved", row.text);
        MailOutcome got = DecodeMail(dir / "saved", dir.path());
        got.files.erase("saved");
        EXPECT_TRUE(got.complete) << row.what;
        EXPECT_EQ(row.files, got.files) << row.what;
    }
}

}  // namespace
}  // namespace tavrel
