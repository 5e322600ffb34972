#include "runs/natural_order.h"

#include <algorithm>

#include "platform/paths.h"

namespace tavrel {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char Folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The run of digits that starts at `pos`, without its leading zeros; `pos` moves past it.
std::string_view DigitRun(std::string_view name, std::size_t& pos) {
    while (pos < name.size() && name[pos] == '0') ++pos;
    const std::size_t start = pos;
    while (pos < name.size() && IsDigit(name[pos])) ++pos;
    return name.substr(start, pos - start);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Without leading zeros, the shorter run is the smaller number; runs of one length
            // compare digit by digit.
            const std::string_view x = DigitRun(a, i);
            const std::string_view y = DigitRun(b, j);
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            continue;
        }
        const unsigned char x = Folded(a[i]);
        const unsigned char y = Folded(b[j]);
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    // One name is a beginning of the other (as keys): the shorter comes first.
    return i == a.size() && j < b.size();
}

void SortNaturally(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return NaturalLess(platform::FileNameOf(a), platform::FileNameOf(b));
    });
}

}  // namespace tavrel
