// Encode Multipart and Decode Multipart from the File menu.
#include "app_fixture.h"

namespace {

using gui_support::Listing;
using gui_support::ReadFile;
using gui_support::WriteFile;

// 2000 bytes in parts of 1 K: 16 lines a part. The first part holds the begin line and 15
// body lines (675 bytes), the second 16 body lines (bytes 675 to 1394), the third the rest.
constexpr std::size_t kFirstPartEnd = 15 * 45;
// Uuencode lines carry 45 bytes, so the first part ends at byte 675 and the second at 675 + 720 =
// 1395.
constexpr std::size_t kSecondPartEnd = kFirstPartEnd + 16 * 45;

// Encodes 2000 sample bytes in 1 K parts from a separate source folder, so before decoding the
// working folder holds only the three parts and a decoy file.
class DecodeMultipart : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        original = gui_support::SampleBytes(2000);
        WriteFile(source.path() + "/photo.jpg", original);
        // The source sits in its own folder, so a photo.jpg in `folder` can only come from the
        // decode.
        parts = gui_support::EncodeWithTavrel(source.path() + "/photo.jpg", folder.path(), 1);
        ASSERT_EQ(parts.size(), 3u);
        // A file named like an old bind file, which the command must leave alone.
        WriteFile(folder / "Kelm.tst", "not ours\n");
        // The snapshot holds photo01.uue to photo03.uue and Kelm.tst; tests compare listings
        // against it.
        before = Listing(folder.path());
    }
    // Chooses the three parts and orders them as `order` (bare names) says.
    void Run(std::vector<std::string> order) {
        // The chooser returns the parts as third, first, second, so tests can check that the order
        // dialog receives them as chosen.
        dialogs.choices.push_back({parts[2], parts[0], parts[1]});
        // The stored lambda ignores the names it is shown and returns `order`, which it holds by
        // value because it runs after Run returns.
        dialogs.orderParts = [order](const std::vector<std::string>&) { return order; };
        Pick("decodeMultipartAction");
    }
    // The folder as it was before the command, plus `added`.
    std::set<std::string> With(std::initializer_list<std::string> added) {
        std::set<std::string> names = before;
        names.insert(added);
        return names;
    }

    gui_support::TempDir source;
    std::string original;
    std::vector<std::string> parts;
    std::set<std::string> before;
};

TEST_F(DecodeMultipart, PartsInOrderGiveTheOriginalBytes) {
    Run({"photo01.uue", "photo02.uue", "photo03.uue"});
    // The order dialog is shown bare names in the order they were chosen.
    EXPECT_EQ(dialogs.orderShown.at(0),
              (std::vector<std::string>{"photo03.uue", "photo01.uue", "photo02.uue"}));
    // What each part says of its place goes with its name: here, the number in its name.
    std::vector<int> numbers;
    // `at` throws when no evidence was shown, which the test reports as a failure.
    for (const tavrel::PartEvidence& part : dialogs.orderEvidenceShown.at(0))
        numbers.push_back(part.number);
    EXPECT_EQ(numbers, (std::vector<int>{3, 1, 2}));
    // Each part is logged by its bare name, in the order the dialog returned.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding photo01.uue", "Decoding photo02.uue",
                                               "Decoding photo03.uue", "Created file :photo.jpg"}));
    EXPECT_EQ(ReadFile(folder / "photo.jpg"), original);
    EXPECT_EQ(Listing(folder.path()), With({"photo.jpg"}));
    EXPECT_EQ(ReadFile(folder / "Kelm.tst"), "not ours\n");
    EXPECT_TRUE(dialogs.messages.empty());
}

// One ordering of the parts for the parameterized test; `name` names the test instance.
struct OrderCase {
    const char* name;
    std::vector<std::string> order;
    std::vector<std::string> warnings;  // after the "Created file" line
};
// Lets the test output name the case instead of dumping its bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeMultipartOrder : public DecodeMultipart,
                             public ::testing::WithParamInterface<OrderCase> {};

// Lines met before the begin line are skipped, so the second part's data is missing. The join's
// checks see the part out of order; a part left out of a set cut between lines leaves no sign.
TEST_P(DecodeMultipartOrder, SecondPartMissingFromTheResult) {
    Run(GetParam().order);
    std::vector<std::string> expected_log;
    for (const std::string& name : GetParam().order) expected_log.push_back("Decoding " + name);
    expected_log.push_back("Created file :photo.jpg");
    for (const std::string& warning : GetParam().warnings) expected_log.push_back(warning);
    EXPECT_EQ(Log(), expected_log);
    // The result is the first 675 bytes followed by bytes 1395 to 1999, which is 1280 bytes with
    // the 720 of the second part gone.
    EXPECT_EQ(ReadFile(folder / "photo.jpg"),
              original.substr(0, kFirstPartEnd) + original.substr(kSecondPartEnd));
    EXPECT_EQ(Listing(folder.path()), With({"photo.jpg"}));
    EXPECT_EQ(ReadFile(folder / "Kelm.tst"), "not ours\n");
}

// The name generator uses each case's `name`, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Orders, DecodeMultipartOrder,
    ::testing::Values(OrderCase{"SecondFirst",
                                {"photo02.uue", "photo01.uue", "photo03.uue"},
                                {"Warning : photo02.uue: body lines before the begin line; the "
                                 "parts may be out of order."}},
                      OrderCase{"SecondLeftOut", {"photo01.uue", "photo03.uue"}, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(DecodeMultipart, CancelOrNoPartOrderedDoesNothing) {
    dialogs.choices.push_back(parts);
    // No order function is set here, so the order dialog is cancelled; Run then orders no part at
    // all.
    Pick("decodeMultipartAction");  // the order dialog is cancelled
    Run({});
    // Both tries reach the order dialog, and neither logs, shows a message, or writes a file.
    EXPECT_EQ(dialogs.orderShown.size(), 2u);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Listing(folder.path()), before);
}

TEST_F(DecodeMultipart, APartThatVanishesStopsTheCommandBeforeAnyDecode) {
    dialogs.choices.push_back(parts);
    // Deletes the second part while the order dialog is up, so it exists when chosen but is gone
    // when it is read.
    dialogs.orderParts = [this](const std::vector<std::string>&) {
        std::filesystem::remove(parts[1]);
        return std::vector<std::string>{"photo01.uue", "photo02.uue", "photo03.uue"};
    };
    Pick("decodeMultipartAction");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "File could not be opened " + parts[1] + ": No such file or directory");
    // The error is both shown in a message and logged, right after the line for the missing part.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Decoding photo01.uue", "Decoding photo02.uue",
                                               dialogs.messages[0]}));
    // This part was deleted by the test itself, so it leaves the expected listing; no photo.jpg
    // appears.
    before.erase("photo02.uue");
    EXPECT_EQ(Listing(folder.path()), before);
}

// No files are queued for the chooser, so nothing is chosen and the order dialog never opens.
TEST_F(DecodeMultipart, ChooserOffersUuencodedFilesFromTheDecodeFolder) {
    // The chooser must start in the decode folder kept by the document.
    Doc().m_decodeDir = "/some/parts";
    Pick("decodeMultipartAction");
    ASSERT_EQ(dialogs.choosersShown.size(), 1u);
    EXPECT_EQ(dialogs.choosersShown[0].title, "Decode File");
    EXPECT_EQ(dialogs.choosersShown[0].startFolder, "/some/parts");
    EXPECT_TRUE(dialogs.orderShown.empty());
}

// A typed part size, the size of the file to encode, and the part names expected in order.
struct SizeCase {
    const char* name;
    const char* typed;
    std::size_t bytes;
    std::vector<std::string> outputs;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class EncodeMultipart : public AppTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(EncodeMultipart, TypedSizeGivesTheseFiles) {
    const SizeCase& c = GetParam();
    const std::string original = gui_support::SampleBytes(c.bytes);
    WriteFile(folder / "photo.jpg", original);
    dialogs.partSizeTexts.push_back(c.typed);
    dialogs.choices.push_back({folder / "photo.jpg"});
    Pick("encodeMultipartAction");

    std::set<std::string> expected = {"photo.jpg"};
    std::vector<std::string> expected_log = {"Encoding " + (folder / "photo.jpg")};
    std::string joined;
    for (const std::string& name : c.outputs) {
        expected.insert(name);
        expected_log.push_back("Created file : " + name);
        // The parts are joined in order so the result can be decoded as one text.
        joined += ReadFile(folder / name);
    }
    EXPECT_EQ(Listing(folder.path()), expected);
    EXPECT_EQ(Log(), expected_log);
    gui_support::TempDir check;
    WriteFile(check / "joined.uue", joined);
    // Decoding the joined parts with Tavrel's own run must give back the original bytes.
    EXPECT_EQ(gui_support::DecodeWithTavrel(check / "joined.uue", check.path()),
              "Created file :photo.jpg");
    EXPECT_EQ(ReadFile(check / "photo.jpg"), original);
    EXPECT_EQ(dialogs.choosersShown.at(0).title, "Encode File");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EncodeMultipart,
    ::testing::Values(SizeCase{"Empty", "", 2000, {"photo.uue"}},
                      SizeCase{"Zero", "0", 2000, {"photo.uue"}},
                      // 7 K: 115 lines a part; 20000 bytes take 448 lines.
                      SizeCase{"LeadingZeros",
                               "007",
                               20000,
                               {"photo01.uue", "photo02.uue", "photo03.uue", "photo04.uue"}},
                      SizeCase{"One", "1", 2000, {"photo01.uue", "photo02.uue", "photo03.uue"}},
                      SizeCase{"SmallerThanAPart", "64", 2000, {"photo01.uue"}}),
    [](const auto& info) { return info.param.name; });

// 100000 bytes each, in 64 K parts.
TEST_F(AppTest, EncodeMultipartOfTwoFilesUsesOneSizeForBoth) {
    for (const char* name : {"a.bin", "b.bin"})
        WriteFile(folder / name, gui_support::SampleBytes(100000));
    dialogs.partSizeTexts.push_back("64");
    dialogs.choices.push_back({folder / "a.bin", folder / "b.bin"});
    Pick("encodeMultipartAction");
    // 64 K: 1057 lines a part; 100000 bytes take 2226 lines, so three parts each.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Encoding " + (folder / "a.bin"), "Created file : a01.uue",
                                        "Created file : a02.uue", "Created file : a03.uue",
                                        "Encoding " + (folder / "b.bin"), "Created file : b01.uue",
                                        "Created file : b02.uue", "Created file : b03.uue"}));
    // The size is asked once and used for every chosen file.
    EXPECT_EQ(dialogs.partSizeAsked, 1);
}

// A typed size that is refused, and the message expected for it.
struct RefusalCase {
    const char* name;
    const char* typed;
    const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"';
}

class EncodeMultipartRefusal : public AppTest, public ::testing::WithParamInterface<RefusalCase> {};

// The size is checked before the chooser opens, so a refusal leaves the folder as it was and the
// log empty.
TEST_P(EncodeMultipartRefusal, SizeIsRefusedBeforeAnythingIsChosenOrWritten) {
    WriteFile(folder / "photo.jpg", "bytes");
    dialogs.partSizeTexts.push_back(GetParam().typed);
    dialogs.choices.push_back({folder / "photo.jpg"});
    Pick("encodeMultipartAction");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(dialogs.choosersShown.empty());
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Listing(folder.path()), std::set<std::string>{"photo.jpg"});
}

// "2097152" is one above the largest allowed size, and the far-too-large value must give the same
// message rather than some other outcome.
INSTANTIATE_TEST_SUITE_P(
    Sizes, EncodeMultipartRefusal,
    ::testing::Values(RefusalCase{"Negative", "-5", "The part size can't be negative."},
                      RefusalCase{"JustTooLarge", "2097152",
                                  "The part size is too large; the largest allowed is 2097151 K."},
                      RefusalCase{"FarTooLarge", "99999999999999",
                                  "The part size is too large; the largest allowed is 2097151 K."}),
    [](const auto& info) { return info.param.name; });

TEST_F(AppTest, EncodeMultipartCancelledAtTheSizeShowsNoChooser) {
    // An empty optional stands for cancelling the size prompt.
    dialogs.partSizeTexts.push_back(std::nullopt);
    Pick("encodeMultipartAction");
    EXPECT_EQ(dialogs.partSizeAsked, 1);
    EXPECT_TRUE(dialogs.choosersShown.empty());
    EXPECT_TRUE(Log().empty());
}

}  // namespace
