// Decode Multipart of yEnc parts: placed by their ranges whatever order they are given in (the
// split output of UUDeview's uuenview in every order), and what a missing, foreign, repeated or
// damaged part makes of the join.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "codec/crc32.h"
#include "runs/file_jobs.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::VectorLog;
using testing::WriteFile;

// Holds what one DecodeParts run produced: whether it was complete, its log and the host's errors
// as a single text for failure messages, and every file it wrote, keyed by name.
struct Joined {
    bool complete = false;
    std::string log;
    std::map<std::string, std::string> outputs;
};

// A fresh output folder for each call means outputs holds only what this join wrote. Paths keep
// the order of `names`, so the order under test reaches DecodeParts unchanged.
Joined Join(const TempDir& dir, const std::vector<std::string>& names) {
    TempDir out;
    VectorLog log;
    RecordingHost host;
    JobOptions options;
    options.output_folder = out.path();
    FileJobs jobs(log, host, options);
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(dir / name);
    Joined result;
    result.complete = jobs.DecodeParts(paths);
    // Log lines and host errors are joined into one text, so an expected message is found
    // whichever of the two carried it.
    for (const std::string& line : log.lines) result.log += line + "\n";
    for (const std::string& error : host.errors) result.log += error + "\n";
    for (const std::string& name : out.List()) result.outputs[name] = ReadFile(out / name);
    return result;
}

// Writes eight lowercase hex digits, zero-padded, the form used on =yend lines; 0x1a2b becomes
// "00001a2b". The ninth char holds the terminating NUL.
std::string Hex(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// The parts of `bytes` as a writer of news posts makes them: `count` parts, each a saved
// article with its own =ypart range and pcrc32, the whole file's crc32 on the last.
std::vector<std::string> Parts(const std::string& name, const std::string& bytes,
                               std::size_t count) {
    std::vector<std::string> parts;
    // Rounds up so that `count` parts cover every byte: 3000 bytes in 3 parts gives 1000 each. The
    // last piece can be shorter, because substr stops at the end.
    const std::size_t each = (bytes.size() + count - 1) / count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string piece = bytes.substr(i * each, each);
        std::string body, line;
        for (unsigned char b : piece) {
            // yEnc adds 42 to each byte, and the unsigned char wraps modulo 256.
            const auto c = static_cast<unsigned char>(b + 42);
            // Escapes NUL, LF, CR, '=' and a '.' at the start of a line, the last because news
            // transport treats such a dot specially. The escape is '=' followed by the value plus
            // 64, modulo 256.
            if (c == 0 || c == '\n' || c == '\r' || c == '=' || (line.empty() && c == '.')) {
                line += '=';
                line += static_cast<char>(static_cast<unsigned char>(c + 64));
            } else {
                line += static_cast<char>(c);
            }
            // The line is broken once it holds 128 or more characters, so an escape pair written
            // at the end can make it 129.
            if (line.size() >= 128) {
                body += line + "\r\n";
                line.clear();
            }
        }
        if (!line.empty()) body += line + "\r\n";
        const std::string number = std::to_string(i + 1);
        // A saved article: a "222" status line, headers, then the yEnc text. =ypart ranges are
        // 1-based and inclusive, so part 2 of 3000 bytes in three parts has begin=1001 end=2000,
        // the range the expected warnings quote.
        std::string text = "222 0 <part" + number + "@host>\r\nSubject: " + name + " (" + number +
                           "/" + std::to_string(count) + ")\r\n\r\n=ybegin part=" + number +
                           " total=" + std::to_string(count) +
                           " line=128 size=" + std::to_string(bytes.size()) + " name=" + name +
                           "\r\n=ypart begin=" + std::to_string(i * each + 1) +
                           " end=" + std::to_string(i * each + piece.size()) + "\r\n" + body +
                           "=yend size=" + std::to_string(piece.size()) + " part=" + number +
                           " pcrc32=" + Hex(Crc32(piece.data(), piece.size()));
        if (i + 1 == count) text += " crc32=" + Hex(Crc32(bytes.data(), bytes.size()));
        // The lone "." line ends the article.
        parts.push_back(text + "\r\n.\r\n");
    }
    return parts;
}

TEST(YencJoin, UuenviewPartsInEveryOrderGiveTheSameExactFile) {
    if (!testing::HaveCommand("uuenview")) GTEST_SKIP() << "uuenview (UUDeview) is not installed";
    TempDir dir;
    const std::string data = testing::RandomBytes(100000, 7);
    WriteFile(dir / "data.bin", data);
    // 200 lines of 128 characters a part (its least): four parts.
    const auto made = testing::RunCommand("cd " + testing::ShellQuote(dir.path()) +
                                          " && uuenview -y -200 -od . data.bin 2>&1");
    ASSERT_EQ(0, made.status) << made.out;
    std::vector<std::string> names = {"data.001", "data.002", "data.003", "data.004"};
    for (const std::string& name : names) ASSERT_TRUE(testing::Exists(dir / name)) << made.out;
    ASSERT_FALSE(testing::Exists(dir / "data.005")) << made.out;
    // next_permutation stops at the last order in sorting, so starting from the sorted names is
    // what makes it visit all 4! = 24 orders that the count below checks.
    std::sort(names.begin(), names.end());
    int orders = 0;
    do {
        ++orders;
        const Joined got = Join(dir, names);
        EXPECT_TRUE(got.complete) << got.log;
        ASSERT_EQ(1u, got.outputs.count("data.bin")) << got.log;
        // The first three names identify the order, since the fourth is whichever is left.
        EXPECT_EQ(data, got.outputs.at("data.bin")) << names[0] << names[1] << names[2];
    } while (std::next_permutation(names.begin(), names.end()));
    EXPECT_EQ(24, orders);
}

// What is wrong with a set is named, by part and byte range, and the output is incomplete: it
// holds the file's bytes from the first on, up to the first range that no part holds.
TEST(YencJoin, MissingForeignRepeatedAndDamagedPartsAreNamed) {
    const std::string data = testing::RandomBytes(3000, 9);
    // 3000 bytes in 3 parts: ranges 1–1000, 1001–2000 and 2001–3000.
    const std::vector<std::string> parts = Parts("f.bin", data, 3);
    // The middle part of another file of the same size, 3000 bytes, so only its name sets it
    // apart.
    const std::string other = Parts("g.bin", testing::RandomBytes(3000, 1), 3)[1];
    std::string damaged = parts[1];
    // "=ypart begin=1001 end=2000\r\n" is 28 characters long, so 40 past its start is the 13th
    // character of the encoded body.
    damaged[damaged.find("=ypart") + 40] ^= 1;  // a character of the body
    std::string wrong_whole = parts[2];
    // The leading space keeps this from matching "pcrc32=". Seven characters on are the eight hex
    // digits, which are replaced.
    wrong_whole.replace(wrong_whole.find(" crc32=") + 7, 8, "00000000");
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        std::string output;  // what f.bin holds afterwards
        std::vector<std::string> says;
    };
    // An empty `says` list means the join must be complete. An empty `output` means only the size
    // of f.bin is checked, because the decoded bytes of the damaged part are not predicted.
    const std::vector<Case> cases = {
        {"whole, in reverse", {parts[2], parts[1], parts[0]}, data, {}},
        {"the middle part missing",
         {parts[2], parts[0]},
         data.substr(0, 1000),
         {"Warning : p0: no part holds bytes 1001 to 2000 of f.bin; this part and those after it "
          "were left out.",
          "its =ybegin line states 3000 bytes, but 1000 were decoded; f.bin is incomplete."}},
        {"the last part missing",
         {parts[1], parts[0]},
         data.substr(0, 2000),
         {"Warning : p0: no part holds bytes 2001 to 3000 of f.bin."}},
        {"a part of another file",
         {parts[0], other, parts[1], parts[2]},
         data,
         {"Warning : p1: it is a part of g.bin (3000 bytes), not of f.bin (3000 bytes); it was "
          "left out."}},
        {"a part given twice (another copy)",
         {parts[0], parts[1], parts[1], parts[2]},
         data,
         {"Warning : p2: its part 2 (bytes 1001 to 2000) overlaps p1; it was left out."}},
        {"a text that holds no part",
         {parts[0], "just prose\n", parts[1], parts[2]},
         data,
         {"Warning : p1: it holds no yEnc part; it was left out."}},
        {"a part whose bytes were damaged",
         {parts[0], damaged, parts[2]},
         "",
         {"Warning : part 2: its =yend pcrc32= says ", "f.bin is incomplete."}},
        {"a whole-file CRC-32 that is not the file's",
         {parts[0], parts[1], wrong_whole},
         data,
         {"Warning : its =yend crc32= says 00000000, but the data decoded has the CRC-32 " +
          Hex(Crc32(data.data(), data.size())) + "; f.bin is incomplete."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> names;
        // Each text is saved under the name p0, p1 and so on in the order given, which is how the
        // warnings name them.
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            names.push_back("p" + std::to_string(i));
            WriteFile(dir / names.back(), c.texts[i]);
        }
        const Joined got = Join(dir, names);
        EXPECT_EQ(c.says.empty(), got.complete) << got.log;
        ASSERT_EQ(1u, got.outputs.count("f.bin")) << got.log;
        if (!c.output.empty()) {
            EXPECT_EQ(c.output, got.outputs.at("f.bin"));
        } else {
            EXPECT_EQ(data.size(), got.outputs.at("f.bin").size());  // the damage changes no size
        }
        for (const std::string& say : c.says)
            EXPECT_NE(std::string::npos, got.log.find(say)) << got.log;
    }
}

// A join whose parts were found amiss replaces no file that was there; a sound one does.
TEST(YencJoin, AJoinFoundAmissReplacesNoFile) {
    // 2000 bytes in two parts of 1000 each. p2 is a copy of p1, so adding it gives a part that
    // overlaps.
    const std::string data = testing::RandomBytes(2000, 3);
    const std::vector<std::string> parts = Parts("f.bin", data, 2);
    for (const bool amiss : {false, true}) {
        TempDir dir, out;
        WriteFile(dir / "p0", parts[0]);
        WriteFile(dir / "p1", parts[1]);
        WriteFile(dir / "p2", parts[1]);
        // A file already in the output folder shows whether the join replaces it.
        WriteFile(out / "f.bin", "the user's own");
        VectorLog log;
        RecordingHost host;
        JobOptions options;
        options.output_folder = out.path();
        FileJobs jobs(log, host, options);
        // p1 comes before p0, so the sound join also has to put its parts in order by their
        // ranges.
        std::vector<std::string> paths = {dir / "p1", dir / "p0"};
        if (amiss) paths.push_back(dir / "p2");
        EXPECT_EQ(!amiss, jobs.DecodeParts(paths));
        EXPECT_EQ(amiss ? "the user's own" : data, ReadFile(out / "f.bin"));
        // An amiss join writes beside the user's file, to "f.bin.incomplete". Since both ranges
        // were present, that file still holds all of the data.
        EXPECT_EQ(amiss, testing::Exists(out / "f.bin.incomplete"));
        if (amiss) {
            EXPECT_EQ(data, ReadFile(out / "f.bin.incomplete"));
        }
    }
}

}  // namespace
}  // namespace tavrel
