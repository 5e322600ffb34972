// The line reader: line feed, carriage return (with a line feed right after it taken too), and
// pieces of at most 80 characters, whatever the sizes of the blocks and reads underneath.
#include "platform/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace tavrel {
namespace {

using testing::MemorySource;

std::vector<std::string> Pieces(const std::string& text, std::size_t block,
                                std::size_t read_piece) {
    MemorySource source(text, read_piece);
    platform::LineReader reader(source, block);
    std::vector<std::string> pieces;
    std::string_view line;
    while (reader.ReadLine(line)) pieces.emplace_back(line);
    return pieces;
}

struct ReaderRow {
    std::string text;
    std::vector<std::string> pieces;
};

class LineReaderTest : public ::testing::TestWithParam<ReaderRow> {};

TEST_P(LineReaderTest, SamePiecesForEveryBlockAndReadSize) {
    for (std::size_t block : {1, 2, 3, 7, 64, 81, 82, 83, 4096}) {
        for (std::size_t piece : {0, 1, 5}) {
            EXPECT_EQ(GetParam().pieces, Pieces(GetParam().text, block, piece))
                << block << "/" << piece;
        }
    }
}

const std::string k80(80, 'x');
const std::string k79(79, 'y');

INSTANTIATE_TEST_SUITE_P(
    Rules, LineReaderTest,
    ::testing::Values(
        ReaderRow{"", {}}, ReaderRow{"abc", {"abc"}},  // a last line without line end
        ReaderRow{"abc\n", {"abc"}}, ReaderRow{"a\nb\n", {"a", "b"}},
        ReaderRow{"a\r\nb\r\n", {"a", "b"}}, ReaderRow{"a\rb", {"a", "b"}},  // lone CR, then data
        ReaderRow{"a\r\rb", {"a", "", "b"}}, ReaderRow{"a\n\rb", {"a", "", "b"}},
        ReaderRow{"\n\n", {"", ""}}, ReaderRow{"abc\r", {"abc"}},
        ReaderRow{"a\r\n\nb", {"a", "", "b"}},
        ReaderRow{"mixed\nends\r\nhere\r", {"mixed", "ends", "here"}},
        ReaderRow{k80 + "\n", {k80, ""}},  // the line end after 80 characters is a line
        ReaderRow{k80 + "\r\n", {k80, ""}}, ReaderRow{k80 + "z\n", {k80, "z"}},
        ReaderRow{k79 + "\r\nq", {k79, "q"}}, ReaderRow{k80 + k80 + "tail", {k80, k80, "tail"}},
        ReaderRow{std::string("a\0b\n", 4), {std::string("a\0b", 3)}}));

TEST(LineReader, EveryLengthFrom0To81) {
    for (std::size_t len = 0; len <= 81; ++len) {
        const std::string line(len, 'L');
        for (const char* end : {"\n", "\r\n", "\r"}) {
            std::vector<std::string> want;
            if (len <= 80) {
                want = {line};
                if (len == 80) want.push_back("");
            } else {
                want = {line.substr(0, 80), line.substr(80)};
            }
            want.push_back("next");
            EXPECT_EQ(want, Pieces(line + end + "next", 4096, 0)) << len;
            EXPECT_EQ(want, Pieces(line + end + "next", 3, 1)) << len;
        }
    }
}

TEST(LineReader, PeekAndAdvanceMixWithLines) {
    MemorySource source("0123456789\nabc\n");
    platform::LineReader reader(source, 4);
    EXPECT_EQ("0123", reader.Peek(4).substr(0, 4));
    reader.Advance(4);
    std::string_view piece;
    ASSERT_TRUE(reader.ReadLine(piece));
    EXPECT_EQ("456789", piece);
    ASSERT_TRUE(reader.ReadLine(piece));
    EXPECT_EQ("abc", piece);
    EXPECT_FALSE(reader.ReadLine(piece));
    EXPECT_TRUE(reader.AtEnd());
}

// A file read from a path knows its size at the start: a file that another program cuts short
// while it is read says so, one that grows or stays as it was does not. What the reader had
// read before the cut still comes out, and nothing after it.
TEST(LineReader, AFileCutShortWhileItIsReadIsToldApart) {
    std::string text;
    for (int i = 10; i < 50; ++i) text += "line " + std::to_string(i) + "\n";  // 8 bytes a line
    struct Row {
        const char* what;
        std::function<void(const std::string&)> change;
        std::size_t lines;
        bool shrank;
    };
    for (const Row& row : {
             Row{"cut",
                 [](const std::string& path) { ASSERT_EQ(0, ::truncate(path.c_str(), 160)); }, 20,
                 true},
             Row{"grown",
                 [](const std::string& path) { std::ofstream(path, std::ios::app) << "more\n"; },
                 41, false},
             Row{"as it was", [](const std::string&) {}, 40, false},
         }) {
        testing::TempDir dir;
        const std::string path = dir / "text";
        testing::WriteFile(path, text);
        auto opened = platform::File::OpenRead(path);
        ASSERT_TRUE(opened);
        platform::File file = std::move(*opened);
        // One byte a read: the first line reads no further than the 82 bytes a piece may need.
        platform::LineReader reader(file, 1);
        std::string_view line;
        ASSERT_TRUE(reader.ReadLine(line));
        row.change(path);
        std::size_t lines = 1;
        while (reader.ReadLine(line)) ++lines;
        EXPECT_EQ(row.lines, lines) << row.what;
        EXPECT_FALSE(reader.Error()) << row.what;
        EXPECT_EQ(row.shrank ? std::optional<std::string>(path) : std::nullopt, reader.ShrankFile())
            << row.what;
    }
}

}  // namespace
}  // namespace tavrel
