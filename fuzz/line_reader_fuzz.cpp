// The line reader fed in pieces of random sizes, with random block sizes, against the plain
// splitter: every piece, every continued begin line, every peek and advance must match what
// the splitter gives over the whole text at the same position.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "fuzz_target.h"
#include "platform/line_reader.h"

TAVREL_FUZZ_TARGET(line_reader)(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Rng rng(HashBytes(data, size));
    const std::size_t block = 1 + rng.Below(rng.Below(2) ? 128 : 70000);
    const std::size_t max_piece = 1 + rng.Below(rng.Below(2) ? 8 : 100000);
    const bool read_fails = rng.Below(6) == 0;
    const std::size_t fail_at = read_fails ? rng.Below(size + 1) : size;
    const std::string_view delivered = text.substr(0, fail_at);

    PieceSource source(text, rng, max_piece,
                       read_fails ? std::optional<std::size_t>(fail_at) : std::nullopt);
    tavrel::platform::LineReader reader(source, block);
    std::size_t pos = 0;  // the reader's position in the text
    for (;;) {
        const std::uint64_t op = rng.Below(16);
        if (op == 0) {
            // Peek and advance, as the bulk decode does.
            const std::size_t want = 1 + rng.Below(5000);
            const std::string_view view = reader.Peek(want);
            const std::size_t least =
                std::min({want, block, std::size_t{4096}, delivered.size() - pos});
            FUZZ_CHECK(view.size() >= least);
            FUZZ_CHECK(view == delivered.substr(pos, view.size()));
            const std::size_t step = rng.Below(view.size() + 1);
            reader.Advance(step);
            pos += step;
            continue;
        }
        if (op == 1) {
            FUZZ_CHECK(reader.AtEnd() == (pos == delivered.size()));
            continue;
        }
        std::string_view line;
        const bool got = reader.ReadLine(line);
        FUZZ_CHECK(got == (pos < delivered.size()));
        if (!got) break;
        const ReferencePiece piece = ReferenceNextPiece(delivered, pos);
        FUZZ_CHECK(line == piece.text);
        FUZZ_CHECK(reader.LastLineWasCut() == piece.cut);
        const std::size_t after = pos + piece.text.size();
        FUZZ_CHECK(reader.LastLineEnd() ==
                   (piece.cut ? std::string_view() : delivered.substr(after, piece.next - after)));
        pos = piece.next;
    }
    FUZZ_CHECK(reader.Error().has_value() == read_fails);
    return 0;
}
