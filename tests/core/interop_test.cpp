// Texts from other tools and real mail decode to their expected bytes; what Tavrel writes decodes
// with GNU uudecode and Python's binascii.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

using testing::RandomBytes;
using testing::ReadFile;
using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

// The corpus folder, given by the build; the corpus tests fail, not skip, when a file of it is
// absent.
const std::string kCorpus = TAVREL_CORPUS_DIR;

// What one decode run left: its status and message, the warning line from its log, its error text,
// and every output file's bytes by name.
struct Decoded {
    int status = 0;
    std::string message, warning, error;
    std::map<std::string, std::string> files;
};

// Decodes the text at `path` into the folder `out`; the files there afterwards are its outputs.
Decoded DecodeInto(const std::string& path, const std::string& out) {
    platform::File input = tavrel::testing::OpenForReading(path);
    NoProgress progress;
    testing::VectorLog log;
    // The whole file is the text: its size is given as the length to read.
    DecodeRun run(input, input.Size(), out, log, progress);
    Decoded result;
    run.RunDecode();
    result.status = run.m_status;
    result.message = run.m_message;
    result.warning = testing::WarningLine(log.lines);
    result.error = testing::ErrorText(run.Result());
    // Every entry of the folder counts as an output, so `out` must start empty for the map to hold
    // only this run's files.
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        result.files[name] = ReadFile(out + "/" + name);
    }
    return result;
}

Decoded DecodePath(const std::string& path) {
    // The folder lasts until the return, after DecodeInto has copied every output's bytes into the
    // result.
    TempDir out;
    return DecodeInto(path, out.path());
}

// Every entry below `root`, folders and what they hold, as paths relative to it.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> paths;
    // The root itself is not listed: a root holding out/x gives {"out", "out/x"}.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.insert(fs::relative(entry.path(), root).string());
    return paths;
}

// One corpus text, the outputs it must give, and whether it must end complete; an empty outputs
// map means nothing may be written.
struct CorpusRow {
    const char* input;
    // output name -> corpus file holding its expected bytes
    std::map<std::string, std::string> outputs;
    bool complete;  // the last section met its end marker
};

class CorpusTest : public ::testing::TestWithParam<CorpusRow> {};

TEST_P(CorpusTest, DecodesToTheExpectedBytes) {
    const CorpusRow& row = GetParam();
    const std::string input = kCorpus + "/" + row.input;
    ASSERT_TRUE(testing::Exists(input)) << input << ": the shared corpus is needed";
    const Decoded got = DecodePath(input);
    std::map<std::string, std::string> want;
    // Each expected output's bytes are read from the corpus file named in the row.
    for (const auto& [name, expected] : row.outputs)
        want[name] = ReadFile(kCorpus + "/" + expected);
    // Comparing whole maps checks names and bytes together and fails on any extra or missing
    // output.
    EXPECT_EQ(want, got.files);
    EXPECT_EQ("", got.error);
    // No output expected: the run must say the text is not uuencoded.
    if (row.outputs.empty()) {
        EXPECT_EQ("File is not in uuencode format.  File not decoded.", got.message);
    } else {
        // A section that met its end marker gives status 2 and no warning; one cut short gives 1
        // and a warning.
        EXPECT_EQ(row.complete ? 2 : 1, got.status);
        EXPECT_EQ(row.complete, got.warning.empty()) << got.warning;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusTest,
    ::testing::Values(
        CorpusRow{"sharutils/testdata.uue", {{"test.bin", "sharutils/testdata.bin"}}, true},
        CorpusRow{"busybox/empty.uu", {{"FILE", "busybox/empty.bin"}}, true},
        CorpusRow{"busybox/A.uu", {{"FILE", "busybox/A.bin"}}, true},
        CorpusRow{"busybox/AB.uu", {{"FILE", "busybox/AB.bin"}}, true},
        CorpusRow{"busybox/ABC.uu", {{"FILE", "busybox/ABC.bin"}}, true},
        CorpusRow{"busybox/ABCD.uu", {{"FILE", "busybox/ABCD.bin"}}, true},
        CorpusRow{"busybox/ABCDE.uu", {{"FILE", "busybox/ABCDE.bin"}}, true},
        CorpusRow{"busybox/ABCDEF.uu", {{"FILE", "busybox/ABCDEF.bin"}}, true},
        CorpusRow{"busybox/A-NUL-FF-Z.uu", {{"FILE", "busybox/A-NUL-FF-Z.bin"}}, true},
        CorpusRow{"busybox/foxdog.uu", {{"bb_uuenc_test.out", "busybox/foxdog.bin"}}, true},
        CorpusRow{"cpython/keyboard-backtick.uu", {{"t1", "cpython/keyboard.bin"}}, true},
        CorpusRow{"cpython/keyboard-preamble.uu",
                  {{"t1", "cpython/keyboard.bin"}},
                  false},  // ends with " "
        CorpusRow{"cpython/keyboard-space.uu", {{"t1", "cpython/keyboard.bin"}}, false},
        CorpusRow{"cpython/truncated.uu", {{"t1", "cpython/keyboard.bin"}}, false},
        CorpusRow{"cpython/empty.uu", {}, false},
        CorpusRow{"cpython/traversal-relative.uu", {{"test1", "cpython/abc.bin"}}, true},
        CorpusRow{"cpython/traversal-absolute.uu", {{"test2", "cpython/abc.bin"}}, true},
        CorpusRow{"cpython/traversal-relative-backslash.uu", {{"test1", "cpython/abc.bin"}}, true},
        CorpusRow{"cpython/traversal-absolute-backslash.uu", {{"test2", "cpython/abc.bin"}}, true},
        CorpusRow{"freebsd/regress.153276.in", {{"153276", "freebsd/regress.153276.bin"}}, false},
        CorpusRow{"uudeview/plain-uuencode.good.msg", {{"test.txt", "uudeview/test.txt"}}, true},
        CorpusRow{"uudeview/mime-uuencode.good.msg", {{"test.txt", "uudeview/test.txt"}}, true},
        CorpusRow{"uudeview/uuencode-dos-crlf.good.msg", {{"test.txt", "uudeview/test.txt"}}, true},
        CorpusRow{"uudeview/uuencode-mac-cr.good.msg", {{"test.txt", "uudeview/test.txt"}}, true},
        CorpusRow{
            "uudeview/foreign/plain-xxencode.good.msg", {{"test.txt", "uudeview/test.txt"}}, true},
        // An attachment in base64, named by its part's header.
        CorpusRow{
            "uudeview/foreign/mime-base64.good.msg", {{"test.txt", "uudeview/test.txt"}}, true},
        // Its xx section is in a text part whose body is not transfer-encoded.
        CorpusRow{
            "uudeview/foreign/mime-xxencode.good.msg", {{"test.txt", "uudeview/test.txt"}}, true},
        CorpusRow{"uudeview/uuencode-suid-permissions.good.msg",
                  {{"test.txt", "uudeview/test.txt"}},
                  true},
        CorpusRow{
            "uudeview/filename-from-subject.good.msg", {}, false},  // "begin 644" names nothing
        CorpusRow{"mailparse/uue.eml", {{"README.dat", "mailparse/README.dat"}}, true},
        CorpusRow{"mailparse/oeuue.eml",
                  {{"README1.dat", "mailparse/README.dat"},
                   {"README2.dat", "mailparse/README.dat"},
                   {"README3.dat", "mailparse/README.dat"}},
                  true}));

TEST(Corpus, GarbagePaddingGivesItsOneByte) {
    for (const char* name :
         {"cpython/garbage-padding-backtick.uu", "cpython/garbage-padding-space.uu"}) {
        const std::string input = kCorpus + "/" + name;
        ASSERT_TRUE(testing::Exists(input)) << input << ": the shared corpus is needed";
        const Decoded got = DecodePath(input);
        // Both texts, which differ only in how the zero is written, must give the one file named
        // "file" holding a single byte.
        ASSERT_EQ(1u, got.files.count("file")) << name;
        EXPECT_EQ("\x33", got.files.at("file")) << name;
    }
}

TEST(Corpus, ForeignAndHostileInputsAreHandledWithoutHarm) {
    // Not uuencoded, or crafted to break scanners: whatever the rules make of them, the run ends
    // normally, and anything written lies inside the output folder.
    for (const char* name :
         {"busybox/foxdog.b64", "uudeview/foreign/mime-base64.good.msg",
          "uudeview/foreign/plain-xxencode.good.msg", "uudeview/foreign/mime-xxencode.good.msg",
          "uudeview/foreign/plain-yenc.good.msg", "uudeview/foreign/binhex.good.msg",
          "uudeview/crashers/heap-oob-ScanData-truncated-headers-Content-Type-variant2.bad.msg",
          "uudeview/crashers/heap-oob-ScanData-truncated-headers-Content-Type.bad.msg",
          "uudeview/crashers/heap-oob-ScanData-truncated-headers-X-Orcl-Content-Type.bad.msg",
          "uudeview/crashers/heap-oob-ScanData-yenc-ybegin-empty-name.fail.msg",
          "uudeview/crashers/heap-oob-ScanData.bad.msg",
          "uudeview/crashers/heap-oob-UUGetFileName-truncated-Subject.bad.msg",
          "uudeview/crashers/heap-oob-UUGetPartNo.bad.msg"}) {
        const std::string input = kCorpus + "/" + name;
        ASSERT_TRUE(testing::Exists(input)) << input << ": the shared corpus is needed";
        // The output folder sits in a folder of its own, beside nothing else: a name that
        // climbs out of it (../x) or makes folders in it shows in the tree around it.
        TempDir root;
        const std::string out = root / "out";
        // create_directory returns true only when it made the folder, so a leftover one fails
        // here.
        ASSERT_TRUE(fs::create_directory(out));
        const std::string input_folder = fs::path(input).parent_path().string();
        // A snapshot of the corpus folder, to show that no name wrote beside or over the inputs.
        const std::set<std::string> input_folder_before = Tree(input_folder);
        const Decoded got = DecodeInto(input, out);
        EXPECT_EQ("", got.error) << name;
        // Every run, whatever it found, ends with a message for the user.
        EXPECT_FALSE(got.message.empty()) << name;
        // The only entries allowed are the output folder and the plain files directly in it; a
        // subfolder or a file beside `out` breaks the equality.
        std::set<std::string> expected = {"out"};
        for (const auto& [file, bytes] : got.files) expected.insert("out/" + file);
        EXPECT_EQ(Tree(root.path()), expected) << name;
        EXPECT_EQ(Tree(input_folder), input_folder_before) << name;
    }
}

// A text of Python's binascii.b2a_uu lines for `data`, with the zero written as a grave accent or
// as a space.
std::string PythonText(const TempDir& dir, const std::string& data, bool backtick) {
    WriteFile(dir / "data", data);
    // The script writes a begin line, one b2a_uu line per 45 bytes of data, then the zero-length
    // line as a grave accent and the end line.
    const std::string script =
        "import binascii,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "o=sys.stdout.buffer\n"
        "o.write(b'begin 644 py.bin\\n')\n"
        "for i in range(0,len(d),45): o.write(binascii.b2a_uu(d[i:i+45],backtick=" +
        std::string(backtick ? "True" : "False") +
        "))\n"
        "o.write(b'`\\nend\\n')\n";
    WriteFile(dir / "gen.py", script);
    const auto result =
        RunCommand("python3 " + ShellQuote(dir / "gen.py") + " " + ShellQuote(dir / "data"));
    EXPECT_EQ(0, result.status);
    return result.out;
}

// Sizes around the 45-byte line: 0 gives no body line, 44 and 46 a short last line, 45 one full
// line; 1024*1024+5 gives 23301 full lines (45*23301 = 1048545) and a last line of 36 bytes.
const std::vector<std::size_t> kSizes = {0, 1, 2, 3, 44, 45, 46, 2000, 1024 * 1024 + 5};

TEST(Interop, PythonTextsDecodeByteExactWithBothZeroForms) {
    // Each interop test skips, not fails, where the outside tool it needs is missing.
    if (!testing::HaveCommand("python3")) GTEST_SKIP() << "python3 is not installed";
    for (bool backtick : {true, false}) {
        for (std::size_t size : kSizes) {
            TempDir dir;
            // The second argument differs for each size and zero form, so each case gets its own
            // bytes.
            const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size + backtick));
            // Python's output is saved as a file, since the decode reads its text from a file.
            WriteFile(dir / "py.uue", PythonText(dir, data, backtick));
            const Decoded got = DecodePath(dir / "py.uue");
            // Status 2: the section met its end line.
            EXPECT_EQ(2, got.status);
            ASSERT_EQ(1u, got.files.count("py.bin")) << size;
            EXPECT_EQ(data, got.files.at("py.bin")) << size << (backtick ? " grave" : " space");
        }
    }
}

TEST(Interop, GnuTextsDecodeByteExact) {
    if (!testing::HaveCommand("uuencode"))
        GTEST_SKIP() << "GNU uuencode (sharutils) is not installed";
    for (std::size_t size : kSizes) {
        TempDir dir;
        const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size * 3));
        WriteFile(dir / "data", data);
        // The name holds a space, quoted for the shell, so the begin line must carry it through
        // whole.
        const auto gnu = RunCommand("uuencode " + ShellQuote(dir / "data") + " 'gnu name.bin'");
        ASSERT_EQ(0, gnu.status);
        WriteFile(dir / "gnu.uue", gnu.out);
        const Decoded got = DecodePath(dir / "gnu.uue");
        // GNU uuencode writes the name given, so the output must bear it, space included.
        ASSERT_EQ(1u, got.files.count("gnu name.bin")) << size;
        EXPECT_EQ(data, got.files.at("gnu name.bin")) << size;
    }
}

// Tavrel's own text for each size must decode byte-exact with both outside decoders.
TEST(Interop, TavrelTextsDecodeWithGnuAndPython) {
    const bool gnu = testing::HaveCommand("uudecode");
    const bool python = testing::HaveCommand("python3");
    if (!gnu || !python) GTEST_SKIP() << "needs GNU uudecode and python3";
    for (std::size_t size : kSizes) {
        TempDir dir;
        const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size * 5));
        WriteFile(dir / "photo.jpg", data);
        {
            // Opened in a block that ends before the outside tools run, so the encode run and its
            // input are gone by then; the run writes photo.uue into `dir`, which the commands
            // below expect.
            auto input_opened = platform::File::OpenRead(dir / "photo.jpg");
            ASSERT_TRUE(input_opened);
            platform::File input = std::move(*input_opened);
            testing::VectorLog log;
            NoProgress progress;
            EncodeRun run(input, input.Size(), 0, dir / "photo.jpg", log, progress, dir.path());
            run.RunEncode();
            ASSERT_EQ("", testing::ErrorText(run.Result()));
        }
        // -o writes to the given path whatever name the begin line holds.
        const auto by_gnu = RunCommand("uudecode -o " + ShellQuote(dir / "gnu.out") + " " +
                                       ShellQuote(dir / "photo.uue"));
        EXPECT_EQ(0, by_gnu.status);
        EXPECT_EQ(data, ReadFile(dir / "gnu.out")) << size;
        // The script drops the first (begin) line and the grave-accent, end and empty lines, and
        // decodes every other line with a2b_uu.
        WriteFile(
            dir / "dec.py",
            "import binascii,sys\n"
            "lines=open(sys.argv[1],'rb').read().split(b'\\n')\n"
            "out=b''.join(binascii.a2b_uu(l) for l in lines[1:] if l not in (b'`',b'end',b''))\n"
            "open(sys.argv[2],'wb').write(out)\n");
        const auto by_python =
            RunCommand("python3 " + ShellQuote(dir / "dec.py") + " " +
                       ShellQuote(dir / "photo.uue") + " " + ShellQuote(dir / "py.out"));
        EXPECT_EQ(0, by_python.status);
        EXPECT_EQ(data, ReadFile(dir / "py.out")) << size;
    }
}

}  // namespace
}  // namespace tavrel
