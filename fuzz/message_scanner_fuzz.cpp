// The message scanner over any bytes, fed as the line reader cuts a text: its parts open and
// end in turn, header blocks are counted in order, what it hands on is pieces of the text (never
// more bytes than came in), and a text it takes for plain from the start (never for a message)
// comes out byte for byte.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_target.h"
#include "mail/message_scanner.h"

namespace {

using tavrel::mail::MessageScanner;
using tavrel::mail::ScanStep;

struct Followed {
    bool open = false;
    int last_number = 0;
    std::string body;  // the body pieces with their line ends
};

void CheckSteps(const std::vector<ScanStep>& steps, Followed& state) {
    for (const ScanStep& step : steps) {
        switch (step.kind) {
            case ScanStep::Kind::kPart:
                FUZZ_CHECK(!state.open);
                state.open = true;
                if (step.header) {
                    FUZZ_CHECK(step.number > state.last_number);
                    state.last_number = step.number;
                } else {
                    FUZZ_CHECK(step.number == 0);
                }
                break;
            case ScanStep::Kind::kPartEnd:
                FUZZ_CHECK(state.open);
                state.open = false;
                break;
            case ScanStep::Kind::kBody:
                FUZZ_CHECK(step.text.size() <= 80);
                FUZZ_CHECK(!step.cut || step.line_end.empty());
                state.body.append(step.text);
                state.body.append(step.line_end);
                break;
        }
    }
}

}  // namespace

TAVREL_FUZZ_TARGET(message_scanner)(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MessageScanner scanner;
    std::vector<ScanStep> steps;
    Followed state;
    bool mail = false;  // the text was taken for a message at some point
    std::size_t pos = 0;
    while (pos < text.size()) {
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        const std::size_t after = pos + piece.text.size();
        const std::string_view line_end =
            piece.cut ? std::string_view() : text.substr(after, piece.next - after);
        scanner.Take(piece.text, piece.cut, line_end, steps);
        CheckSteps(steps, state);
        mail = mail || scanner.IsMail();
        pos = piece.next;
        FUZZ_CHECK(state.body.size() <= pos);
    }
    scanner.Finish(steps);
    CheckSteps(steps, state);
    mail = mail || scanner.IsMail();
    FUZZ_CHECK(!state.open);
    FUZZ_CHECK(state.body.size() <= text.size());
    // A text that turns plain after a message (what follows an article's last line is no
    // article) has had its message's structure taken out.
    if (!mail) FUZZ_CHECK(state.body == text);
    return 0;
}
