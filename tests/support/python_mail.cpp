/*
 * Runs an embedded Python script that walks one message or an mbox with the email package, writes
 * each kept leaf's decoded bytes to its own file in a scratch folder and prints one tab-separated
 * line per leaf. PythonMailLeaves parses those lines back into PythonLeaf values and reads each
 * leaf's bytes into memory before the scratch folder is removed on return. ExpectedLeafName maps a
 * leaf to its expected output name, and WritePythonLeaves chains the two to fill a folder for
 * comparison.
 */
#include "python_mail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <utility>

#include "mail/part_header.h"
#include "test_support.h"

namespace tavrel::testing {
namespace {

// Prints one line per leaf: number, type, file name in hex ("-" for none), and the name of
// the file in the scratch folder that holds its bytes.
constexpr const char* kLeavesScript = R"(import email, email.policy, mailbox, sys
path, scratch, is_box = sys.argv[1], sys.argv[2], sys.argv[3] == 'box'
if is_box:
    read = lambda f: email.message_from_binary_file(f, policy=email.policy.default)
    messages = list(mailbox.mbox(path, factory=read, create=False))
else:
    messages = [email.message_from_bytes(open(path, 'rb').read(), policy=email.policy.default)]
number = 0
for message in messages:
    for part in message.walk():
        number += 1
        if part.is_multipart():
            continue
        name = part.get_filename()
        if name is None and part.get_content_maintype() == 'text':
            continue
        data = part.get_payload(decode=True) or b''
        kept = 'leaf%d' % number
        open(scratch + '/' + kept, 'wb').write(data)
        shown = '-' if name is None else (name.encode('utf-8', 'surrogateescape').hex() or '=')
        print(number, part.get_content_type(), shown, kept, sep='\t')
)";

// Turns each pair of hex digits back into one byte, so "6162" gives "ab"; a trailing odd digit is
// dropped.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

}  // namespace

// The script goes into the scratch folder and runs with stderr merged into the output, so a Python
// traceback shows up in the EXPECT_EQ message.
std::vector<PythonLeaf> PythonMailLeaves(const std::string& mail_path, bool mailbox) {
    TempDir scratch;
    WriteFile(scratch / "leaves.py", kLeavesScript);
    const CommandResult run =
        RunCommand("python3 " + ShellQuote(scratch / "leaves.py") + " " + ShellQuote(mail_path) +
                   " " + ShellQuote(scratch.path()) + (mailbox ? " box" : " one") + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<PythonLeaf> leaves;
    // On failure no parsing is tried, so the caller gets an empty list.
    if (run.status != 0) return leaves;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string number, type, name, kept;
        // The four cells follow the script's print order: number, content type, shown name, kept
        // file.
        std::getline(cells, number, '\t');
        std::getline(cells, type, '\t');
        std::getline(cells, name, '\t');
        std::getline(cells, kept, '\t');
        PythonLeaf leaf;
        leaf.number = std::atoi(number.c_str());
        leaf.content_type = type;
        // "-" leaves file_name unset, "=" means a name that is present but empty, and anything
        // else is the hex of the name's bytes.
        if (name != "-") leaf.file_name = name == "=" ? std::string() : FromHex(name);
        // Must be read here, because the TempDir and every leaf file go away when this function
        // returns.
        leaf.bytes = ReadFile(scratch / kept);
        leaves.push_back(std::move(leaf));
    }
    return leaves;
}

// Splits on either separator, so "a/b\\c.jpg" gives "c.jpg"; a name ending in a separator leaves
// nothing and falls through to the derived name.
std::string ExpectedLeafName(const PythonLeaf& leaf, const std::string& input_name) {
    if (leaf.file_name) {
        const std::string& name = *leaf.file_name;
        const std::size_t slash = name.find_last_of("/\\");
        std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        if (!last.empty()) return last;
    }
    mail::PartHeader header;
    // Split at the first '/': "image/png" gives type "image" and subtype "png"; with no slash the
    // whole string is the type.
    const std::size_t slash = leaf.content_type.find('/');
    header.type = leaf.content_type.substr(0, slash);
    header.subtype = slash == std::string::npos ? "" : leaf.content_type.substr(slash + 1);
    return mail::DerivedName(input_name, leaf.number, header);
}

std::vector<std::string> WritePythonLeaves(const std::string& mail_path,
                                           const std::string& input_name, const std::string& folder,
                                           bool mailbox) {
    std::vector<std::string> names;
    // WriteFile truncates, so a repeated name overwrites the earlier leaf's bytes, while both
    // names stay in the returned list.
    for (const PythonLeaf& leaf : PythonMailLeaves(mail_path, mailbox)) {
        names.push_back(ExpectedLeafName(leaf, input_name));
        WriteFile(folder + "/" + names.back(), leaf.bytes);
    }
    return names;
}

}  // namespace tavrel::testing
