// What Python's email package takes out of a mail file or a mailbox, for the tests that hold
// Tavrel's outputs against it: every leaf that email's walk() gives a file name or a type that
// is not text/*, with its bytes (get_payload(decode=True)).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel::testing {

struct PythonLeaf {
    // The part's place in walk() order, counted from 1 (the message itself is part 1); over a
    // mailbox the count goes on from one message to the next. As the scanner counts header
    // blocks, so DerivedName gets the same number.
    int number = 0;
    std::string content_type;              // lower case, "image/png"
    std::optional<std::string> file_name;  // get_filename() as UTF-8; bytes Python could not
                                           // decode as they stood in the header
    std::string bytes;
};

// Runs python3 over `mail_path` (one message; a mailbox of "From " separated messages when
// `mailbox`, read with mailbox.mbox, which does not undo ">From" quoting). A failure of
// Python fails the test and gives no leaves.
std::vector<PythonLeaf> PythonMailLeaves(const std::string& mail_path, bool mailbox = false);

// The name Tavrel gives a leaf: the last component of its file name (after the last '/' or
// '\'), or, with none or an empty one, DerivedName(input_name, number, type).
std::string ExpectedLeafName(const PythonLeaf& leaf, const std::string& input_name);

// PythonMailLeaves written into `folder` (which must exist) under their ExpectedLeafName, so a
// test can compare the folder with Tavrel's output folder. Returns the names written, in walk
// order; a later leaf of the same name replaces an earlier one.
std::vector<std::string> WritePythonLeaves(const std::string& mail_path,
                                           const std::string& input_name, const std::string& folder,
                                           bool mailbox = false);

}  // namespace tavrel::testing
