// The order in which people expect numbered names: letters compared without regard to case,
// and each run of digits compared as the number it spells, so photo2 comes before photo10.
// Used wherever parts are put in order for the user (the part order dialog, the command line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Whether `a` comes before `b`. Names are bytes: ASCII letters compare without regard to case,
// every other byte by its value; a run of digits compares with a run of digits in the other
// name by its value (of any length; leading zeros don't count, so photo01 and photo1 are equal
// keys). Names whose keys are equal are neither less than the other.
bool NaturalLess(std::string_view a, std::string_view b);

// Sorts `paths` by NaturalLess of the names of the files they name (what follows the last
// slash), whatever folders they are in; names with equal keys keep the order in which they
// were given.
void SortNaturally(std::vector<std::string>& paths);

}  // namespace tavrel
