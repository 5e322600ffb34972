// The natural order of part names: case ignored, numbers compared as numbers, a stable sort.
#include "runs/natural_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

struct OrderRow {
    const char* a;
    const char* b;
    int expected;  // -1: a first; 1: b first; 0: equal keys
};

// clang-format off
const OrderRow kRows[] = {
    {"photo2.uue", "photo10.uue", -1},
    {"photo9.uue", "photo10.uue", -1},
    {"photo99.uue", "photo100.uue", -1},
    {"photo100.uue", "photo101.uue", -1},
    {"Photo2.uue", "photo10.uue", -1},      // case is ignored on both sides of the number
    {"PHOTO.uue", "photo.uue", 0},
    {"a.uue", "B.uue", -1},
    {"photo01.uue", "photo1.uue", 0},       // leading zeros are ignored
    {"photo001.uue", "photo02.uue", -1},
    {"photo0.uue", "photo.uue", 1},         // a number against the dot: digits come after '.'
    {"photo", "photo1", -1},                // a name that begins the other comes first
    {"photo1", "photo1a", -1},
    {"x2y10", "x2y9", 1},                   // every number in the name counts
    {"x10y1", "x9y2", 1},
    {"a1b", "a01c", -1},                    // equal numbers, then the rest decides
    {"part-2", "part-10", -1},              // a minus sign is not part of the number
    {"v1.10", "v1.9", 1},
    {"99999999999999999999999", "100000000000000000000000", -1},  // beyond 64 bits
    {"file", "file", 0},
    {"", "a", -1},
    {"\xe9t\xe9", "ete", 1},                // other bytes compare by their value
    {"a_1", "a1", 1},                       // '_' after the digits, as in byte order
};
// clang-format on

TEST(NaturalOrder, PairsCompareAsPeopleCountAndEachPairBothWays) {
    for (const OrderRow& row : kRows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(NaturalLess(row.a, row.b), row.expected < 0);
        EXPECT_EQ(NaturalLess(row.b, row.a), row.expected > 0);
        EXPECT_FALSE(NaturalLess(row.a, row.a));
    }
}

struct SortRow {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> sorted;
};

TEST(NaturalOrder, SortIsStableAndPutsNumberedSetsInOrder) {
    const SortRow rows[] = {
        {"a shell's byte order of a set of 12",
         {"photo1.uue", "photo10.uue", "photo11.uue", "photo12.uue", "photo2.uue", "photo3.uue"},
         {"photo1.uue", "photo2.uue", "photo3.uue", "photo10.uue", "photo11.uue", "photo12.uue"}},
        {"equal keys keep the order given",
         {"b1", "P01", "p1", "a", "p001", "P1"},
         {"a", "b1", "P01", "p1", "p001", "P1"}},
        {"the same names given the other way round keep that order",
         {"P1", "p001", "p1", "P01"},
         {"P1", "p001", "p1", "P01"}},
        {"three-digit parts after two-digit ones",
         {"set100.uue", "set099.uue", "set98.uue", "set101.uue"},
         {"set98.uue", "set099.uue", "set100.uue", "set101.uue"}},
        {"by the files' own names, whatever folders they are in",
         {"z/photo1.uue", "a/b/photo10.uue", "photo3.uue", "./a/photo2.uue"},
         {"z/photo1.uue", "./a/photo2.uue", "photo3.uue", "a/b/photo10.uue"}},
        {"nothing", {}, {}},
    };
    for (const SortRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names = row.given;
        SortNaturally(names);
        EXPECT_EQ(names, row.sorted);
    }
}

TEST(NaturalOrder, ASetOf203PartsSortsIntoItsNumbers) {
    std::vector<std::string> names;
    for (int i = 1; i <= 203; ++i) names.push_back("photo" + std::to_string(i) + ".uue");
    std::vector<std::string> shuffled = names;
    // Byte order, as a shell's glob gives it: photo1, photo10, photo100, photo101, ...
    std::sort(shuffled.begin(), shuffled.end());
    ASSERT_NE(shuffled, names);
    SortNaturally(shuffled);
    EXPECT_EQ(shuffled, names);
}

}  // namespace
}  // namespace tavrel
