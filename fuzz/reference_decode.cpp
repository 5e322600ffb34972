#include "reference_decode.h"

#include <climits>

#include "codec/uu_format.h"
#include "fuzz_support.h"

namespace tavrel::fuzz {

namespace {
// A begin line longer than this, counted whole, is not a begin line.
constexpr std::size_t kLongestBeginLine = 64 * 1024;
}  // namespace

ReferenceDecode DecodeReference(std::string_view text) {
    ReferenceDecode result;
    bool inside = false;
    ReferenceOutput current;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const ReferencePiece piece = ReferenceNextPiece(text, pos);
        pos = piece.next;
        const std::string_view line = LineText(piece.text);
        if (!inside) {
            if (!IsBeginLine(line)) continue;
            std::string whole_line(piece.text);
            if (piece.cut) {
                const ReferenceLineEnd end = ReferenceFindLineEnd(text, pos);
                whole_line.append(text.substr(pos, end.end - pos));
                pos = end.next;
            }
            if (whole_line.size() > kLongestBeginLine) continue;
            const auto name = BeginLineName(LineText(whole_line));
            if (!name) continue;
            if (name->size() > NAME_MAX) {
                result.name_too_long = true;
                return result;
            }
            current = ReferenceOutput{*name, {}, false};
            inside = true;
            result.status = 1;
            continue;
        }
        if (IsEndMarker(line)) {
            current.complete = true;
            result.outputs.push_back(current);
            inside = false;
            result.status = 2;
            continue;
        }
        unsigned char bytes[64];
        const int n = DecodeBodyLine(line, bytes);
        if (n > 0)
            current.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    if (inside) result.outputs.push_back(current);
    return result;
}

}  // namespace tavrel::fuzz
