// The evidence a part carries of its place in a set, and the order of parts by it.
#include "runs/part_evidence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace tavrel {
namespace {

using Source = EvidenceSource;

// One row of the reading table: a text under a path, and the source, number, total, name and begin
// and end lines that EvidenceFromText should find in it.
struct EvidenceRow {
    const char* label;
    const char* path;
    std::string text;
    Source source;
    // A total of 0 stands for none given, as in the message/partial row without total=, and a
    // number of 0 goes with Source::kNone.
    int number, total;
    const char* name;
    bool begin_line, end_line;
    const char* disagreement;  // a clause expected among the disagreements; "" for none at all
};

// One body line ended by a line feed, appended after a header so that the text has a body; no row
// checks what it holds.
const std::string kBody = "M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)3\n";
// A yEnc part 3 of 7 named photo.jpg, with an =ypart line beginning at 201 and an =yend line;
// several tests use it, alone or under a header.
const std::string kYencPart3 =
    "=ybegin part=3 total=7 line=128 size=700 name=photo.jpg\n=ypart begin=201 end=300\n"
    "abc\n=yend size=100 part=3 pcrc32=00000000\n";

// clang-format off
const std::vector<EvidenceRow> kEvidenceRows = {
    {"yEnc part", "x/1234.eml", kYencPart3, Source::kYenc, 3, 7, "photo.jpg", false, false, ""},
    {"yEnc whole file", "a.txt", "=ybegin line=128 size=3 name=a.bin\nabc\n=yend size=3\n",
     Source::kYenc, 1, 1, "a.bin", false, false, ""},
    {"message/partial", "m1",
     "Subject: some mail\nContent-Type: message/partial; id=\"abc@host\"; number=2; total=3\n\n"
     "body\n", Source::kPartial, 2, 3, "", false, false, ""},
    {"message/partial of no total", "m2",
     "Content-Type: message/partial; id=\"abc@host\"; number=1\n\nMIME-Version: 1.0\n",
     Source::kPartial, 1, 0, "", false, false, ""},
    {"Subject (n/m)", "a", "Subject: photo.jpg (3/7)\n\n" + kBody, Source::kSubject, 3, 7,
     "photo.jpg", false, false, ""},
    {"Subject [n/m] and a quoted name", "b", "Subject: [2/5] - \"my file.zip\" yEnc\n\n" + kBody,
     Source::kSubject, 2, 5, "my file.zip", false, false, ""},
    {"Subject n of m", "c", "Subject: Holiday - beach.png - part 4 of 9\n\n" + kBody,
     Source::kSubject, 4, 9, "beach.png", false, false, ""},
    {"Subject bare n/m", "d", "Subject: beach.png 2/3\n\n" + kBody, Source::kSubject, 2, 3,
     "beach.png", false, false, ""},
    {"Subject: the part's number, not the file's in the post", "e",
     "Subject: [01/10] - \"set.rar\" yEnc (3/7)\n\n" + kBody, Source::kSubject, 3, 7, "set.rar",
     false, false, ""},
    {"Subject folded", "f", "Subject: holiday\n pictures.tar (2/4)\n\n" + kBody, Source::kSubject,
     2, 4, "pictures.tar", false, false, ""},
    {"a reply is no part", "g", "Subject: Re: photo.jpg (3/7)\n\n" + kBody, Source::kNone, 0, 0,
     "", false, false, ""},
    {"encoded Subject (B)", "h", "Subject: =?UTF-8?B?Y2Fmw6kuanBnICgyLzQp?=\n\n" + kBody,
     Source::kSubject, 2, 4, "caf\xc3\xa9.jpg", false, false, ""},
    {"encoded Subject (Q, Latin-1)", "i", "Subject: =?ISO-8859-1?Q?caf=E9.jpg?= (2/4)\n\n" + kBody,
     Source::kSubject, 2, 4, "caf\xc3\xa9.jpg", false, false, ""},
    {"a date is no number", "j", "Subject: report.pdf 2024/12/05\n\n" + kBody, Source::kNone, 0,
     0, "", false, false, ""},
    {"news article", "k",
     "222 0 <id@host>\r\nSubject: photo.jpg (2/3)\r\nNewsgroups: a.b\r\n\r\n" + kYencPart3,
     Source::kYenc, 3, 7, "photo.jpg", false, false, "its Subject part 2"},
    {"numbered name, first part", "dir/photo01.uue", "begin 644 photo.jpg\n" + kBody,
     Source::kNumberedName, 1, 0, "photo.jpg", true, false, ""},
    {"numbered name, last part", "dir/photo12.uue", kBody + "`\nend\n", Source::kNumberedName, 12,
     0, "", false, true, ""},
    {"numbered name of one digit is not Encode Multipart's", "dir/photo3.uue", kBody,
     Source::kNone, 0, 0, "", false, false, ""},
    {"a split named by its number, first part", "dir/data.001",
     "_=_ Part 001 of 005 of file data.bin\nbegin 644 data.bin\n" + kBody,
     Source::kNumberedName, 1, 0, "data.bin", true, false, ""},
    {"a split named by its number, a later part", "dir/data.004", kBody, Source::kNumberedName,
     4, 0, "", false, false, ""},
    {"two digits are no split's number", "dir/data.01", kBody, Source::kNone, 0, 0, "", false,
     false, ""},
    {"a whole section is no part, whatever its name", "IMG_0001.uue",
     "begin 644 IMG_0001.jpg\n" + kBody + "`\nend\n", Source::kNone, 0, 0, "IMG_0001.jpg", true,
     true, ""},
    {"base64 section", "s.txt", "begin-base64 644 s.bin\nAAAA\n====\n", Source::kNone, 0, 0,
     "s.bin", true, true, ""},
    {"Subject and =ybegin disagree", "l", "Subject: photo.jpg (3/7)\n\n" +
     std::string("=ybegin part=4 total=7 line=128 size=700 name=photo.jpg\n=ypart begin=301 end=400\n"),
     Source::kYenc, 4, 7, "photo.jpg", false, false,
     "its =ybegin line says part 4, its Subject part 3"},
    {"totals disagree", "m", "Subject: photo.jpg (3/8)\n\n" + kYencPart3, Source::kYenc, 3, 7,
     "photo.jpg", false, false, "its =ybegin line says 7 parts, its Subject 8"},
    {"begin line in a later part", "n", "Subject: photo.jpg (3/7)\n\nbegin 644 photo.jpg\n" + kBody,
     Source::kSubject, 3, 7, "photo.jpg", true, false,
     "it holds a begin line, but its Subject says part 3"},
    {"first part without a begin line", "o", "Subject: photo.jpg (1/7)\n\n" + kBody,
     Source::kSubject, 1, 7, "photo.jpg", false, false,
     "its Subject says part 1, but it holds no begin line"},
    {"part 0 is a set's description", "p", "Subject: photo.jpg (0/7)\n\ntext\n", Source::kNone, 0,
     0, "", false, false, ""},
    {"a huge number is noise", "q", "Subject: photo.jpg (99999999999/7)\n\n" + kBody,
     Source::kNone, 0, 0, "", false, false, ""},
    {"a number past the total is kept for the order to name", "r",
     "Subject: photo.jpg (9/7)\n\n" + kBody, Source::kSubject, 9, 7, "photo.jpg", false, false, ""},
    {"yEnc part past its total", "t",
     "=ybegin part=9 total=7 line=128 size=700 name=photo.jpg\n=ypart begin=1 end=100\n",
     Source::kYenc, 9, 7, "", false, false, ""},
    {"no header, no section", "u", "hello\nworld\n", Source::kNone, 0, 0, "", false, false, ""},
    {"empty", "v", "", Source::kNone, 0, 0, "", false, false, ""},
    {"header cut short without a line end", "w", "Subject: photo.jpg (2/3)", Source::kSubject, 2,
     3, "photo.jpg", false, false, ""},
};
// clang-format on

TEST(PartEvidence, ReadsWhatATextSaysOfItsPlace) {
    for (const EvidenceRow& row : kEvidenceRows) {
        SCOPED_TRACE(row.label);
        // The same text is passed as both head and tail, and the path alone makes the place; the
        // numbered-name rows take their number from that path.
        const PartEvidence evidence = EvidenceFromText(row.text, row.text, {row.path});
        EXPECT_EQ(evidence.source, row.source);
        EXPECT_EQ(evidence.number, row.number);
        EXPECT_EQ(evidence.total, row.total);
        EXPECT_EQ(evidence.name, row.name);
        EXPECT_EQ(evidence.begin_line, row.begin_line);
        EXPECT_EQ(evidence.end_line, row.end_line);
        // A key is set exactly when some source was found, so every Source::kNone row must leave
        // it empty, even one that still yields a name, such as the whole-section row.
        EXPECT_EQ(evidence.key.empty(), row.source == Source::kNone);
        // An empty clause asks for no disagreements at all; any other clause must be found inside
        // one of them, so further clauses may stand beside it.
        if (*row.disagreement == '\0') {
            EXPECT_TRUE(evidence.disagreements.empty())
                << ::testing::PrintToString(evidence.disagreements);
        } else {
            EXPECT_NE(std::find_if(evidence.disagreements.begin(), evidence.disagreements.end(),
                                   [&](const std::string& clause) {
                                       // A substring match, so a row names only the telling part
                                       // of a possibly longer clause.
                                       return clause.find(row.disagreement) != std::string::npos;
                                   }),
                      evidence.disagreements.end())
                << ::testing::PrintToString(evidence.disagreements);
        }
    }
}

// Texts of one set must get equal keys, and texts of different sets different keys; the lambda
// reads each text as both head and tail under the given path.
TEST(PartEvidence, KeysGroupPartsOfOneSetOnly) {
    const auto key = [](const char* path, const std::string& text) {
        return EvidenceFromText(text, text, {path}).key;
    };
    // One set: the same yEnc file, Subject name and total, numbered name in one folder.
    EXPECT_EQ(key("a", kYencPart3), key("b", "Subject: other (1/2)\n\n" + kYencPart3));
    // Subject keys ignore the part number and the bracket style, and keep the name and the total.
    EXPECT_EQ(key("a", "Subject: photo.jpg (1/7)\n\n"), key("b", "Subject: photo.jpg [2/7]\n\n"));
    // Numbered names in one folder share a key when only their number differs.
    EXPECT_EQ(key("d/photo01.uue", kBody), key("d/photo02.uue", kBody));
    // Different sets: another yEnc size, another Subject total, another folder or stem.
    EXPECT_NE(key("a", kYencPart3), key("a",
                                        "=ybegin part=3 total=7 line=128 size=701 name=photo.jpg\n"
                                        "=ypart begin=201 end=300\n"));
    // A different total, 7 against 8, is enough to part two Subjects of the same name.
    EXPECT_NE(key("a", "Subject: photo.jpg (1/7)\n\n"), key("b", "Subject: photo.jpg (2/8)\n\n"));
    // The same stem in another folder, d against e, is another set.
    EXPECT_NE(key("d/photo01.uue", kBody), key("e/photo02.uue", kBody));
    // So is another stem, photo against image, in the same folder.
    EXPECT_NE(key("d/photo01.uue", kBody), key("d/image02.uue", kBody));
}

TEST(PartEvidence, BodyOffsetAndTheEndsOfSections) {
    // A news status line, then a header ended by the blank line; the yEnc part follows it.
    const std::string article = "222 0 <id@host>\nSubject: s (1/2)\n\n";
    const std::string text = article + kYencPart3;
    const PartEvidence evidence = EvidenceFromText(text, text, {"a"});
    // The body starts just after the blank line, so its offset is the full length of the article
    // head, the status line included.
    EXPECT_EQ(evidence.body_offset, article.size());
    // The =yend line sets yend, and ypart holds the begin value of the =ypart line, 201 here.
    EXPECT_TRUE(evidence.yend);
    ASSERT_TRUE(evidence.ypart);
    EXPECT_EQ(evidence.ypart->begin, 201u);
    // A text that opens on =ybegin has no header, so its body starts at 0.
    EXPECT_EQ(EvidenceFromText(kYencPart3, kYencPart3, {"a"}).body_offset, 0u);
    // A classic body line may hold a colon: lines up to a blank line are no header without one.
    const std::string colon = "M9:F)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)3\n";
    // The first line holds a colon but no blank line follows, so the whole text counts as body.
    const std::string last_part = colon + kBody + "`\nend\n";
    EXPECT_EQ(EvidenceFromText(last_part, last_part, {"a"}).body_offset, 0u);

    // A tail read from inside a line: its first piece is no end line, though it reads "end".
    EXPECT_FALSE(
        EvidenceFromText("", std::string(kEvidenceTail - 4, 'x') + "end\n", {"a"}).end_line);
    // Both tails are exactly kEvidenceTail bytes long; here a line feed puts "end" on a line of
    // its own, so it counts as the end line, whereas above the x's run straight into it.
    EXPECT_TRUE(
        EvidenceFromText("", std::string(kEvidenceTail - 5, 'x') + "\nend\n", {"a"}).end_line);
}

// Builds evidence by hand for OrderParts from a path, key, number, total, begin and end lines, and
// a name; the defaults give a part with neither line and no name.
PartEvidence Part(const char* path, const char* key, int number, int total, bool begin = false,
                  bool end = false, const char* name = "") {
    PartEvidence part;
    part.place.path = path;
    part.key = key;
    // A non-empty key marks the part as read from a Subject, and an empty key marks it as having
    // no evidence at all.
    part.source = *key ? Source::kSubject : Source::kNone;
    part.number = number;
    part.total = total;
    part.begin_line = begin;
    part.end_line = end;
    part.name = name;
    // begin_name is set only for a part with a begin line; the row with another file's begin line
    // relies on h's g.bin differing from mid's f.bin.
    if (begin) part.begin_name = name;
    return part;
}

// What OrderParts should make of the parts: the paths placed in order, the paths left out, the
// total, the missing numbers and the findings.
struct OrderRow {
    const char* label;
    std::vector<PartEvidence> parts;
    std::vector<std::string> ordered, unplaced;
    int total;
    std::vector<int> missing;
    std::vector<std::string> findings;
};

// OrderParts returns indexes into the parts it was given; this turns them into paths so that rows
// can compare by name.
std::vector<std::string> PathsOf(const std::vector<PartEvidence>& parts,
                                 const std::vector<std::size_t>& indexes) {
    std::vector<std::string> paths;
    for (const std::size_t i : indexes) paths.push_back(parts[i].place.path);
    return paths;
}

// clang-format off
const std::vector<OrderRow> kOrderRows = {
    {"shuffled, complete",
     {Part("x3", "k", 3, 4), Part("x1", "k", 1, 4), Part("x4", "k", 4, 4), Part("x2", "k", 2, 4)},
     {"x1", "x2", "x3", "x4"}, {}, 4, {}, {}},
    {"missing parts, the last among them",
     {Part("a", "k", 5, 7), Part("b", "k", 1, 7), Part("c", "k", 2, 7), Part("d", "k", 3, 7),
      Part("e", "k", 6, 7)},
     {"b", "c", "d", "a", "e"}, {}, 7, {4, 7}, {}},
    {"no total: missing up to the highest seen",
     {Part("a", "k", 3, 0), Part("b", "k", 1, 0)}, {"b", "a"}, {}, 0, {2}, {}},
    {"two parts claim one number",
     {Part("p10", "k", 2, 2), Part("p9", "k", 2, 2), Part("p1", "k", 1, 2)},
     {"p1", "p9"}, {"p10"}, 2, {}, {"p9 and p10 both say they are part 2"}},
    {"totals that differ",
     {Part("a", "k", 1, 3), Part("b", "k", 2, 3), Part("c", "k", 3, 4)},
     {"a", "b", "c"}, {}, 3, {}, {"a says the set has 3 parts, c 4"}},
    {"a number past the total",
     {Part("a", "k", 1, 2), Part("b", "k", 9, 2), Part("c", "k", 2, 2)},
     {"a", "c"}, {"b"}, 2, {}, {"b says it is part 9 of 2"}},
    {"a part of another set",
     {Part("a", "k", 1, 2, false, false, "one.jpg"), Part("b", "k", 2, 2, false, false, "one.jpg"),
      Part("c", "other", 1, 2, false, false, "two.jpg")},
     {"a", "b"}, {"c"}, 2, {},
     {"c is a part of another set (two.jpg), not of the one a is of (one.jpg)"}},
    {"first and last placed by their begin and end lines",
     {Part("mid", "k", 2, 3, false, false, "f.bin"), Part("head", "", 0, 0, true, false, "f.bin"),
      Part("tail", "", 0, 0, false, true)},
     {"head", "mid", "tail"}, {}, 3, {}, {}},
    {"two begin lines: neither is placed",
     {Part("mid", "k", 2, 3), Part("h1", "", 0, 0, true), Part("h2", "", 0, 0, true)},
     {"mid"}, {"h1", "h2"}, 3, {1, 3}, {}},
    {"a begin line of another file is not placed first",
     {Part("mid", "k", 2, 2, false, false, "f.bin"), Part("h", "", 0, 0, true, false, "g.bin")},
     {"mid"}, {"h"}, 2, {1}, {}},
    {"no evidence: natural order of names",
     {Part("photo10", "", 0, 0), Part("photo2", "", 0, 0), Part("Photo1", "", 0, 0)},
     {}, {"Photo1", "photo2", "photo10"}, 0, {}, {}},
};
// clang-format on

TEST(PartEvidence, OrdersPartsAndNamesWhatDisagrees) {
    for (const OrderRow& row : kOrderRows) {
        SCOPED_TRACE(row.label);
        // In the missing-parts row, numbers 5, 1, 2, 3 and 6 of 7 order as b, c, d, a, e, with 4
        // and 7 missing; without a total, parts 3 and 1 leave only 2 missing, counting up to the
        // highest number seen.
        const PartOrder order = OrderParts(row.parts);
        // Where two parts claim part 2, p9 is placed and p10 is left out; a part numbered past its
        // total, 9 of 2, is also left out and gets a finding.
        EXPECT_EQ(PathsOf(row.parts, order.ordered), row.ordered);
        // Parts with no evidence are all unplaced, in the natural order of names, Photo1, photo2,
        // photo10: case is ignored and digits compare as numbers.
        EXPECT_EQ(PathsOf(row.parts, order.unplaced), row.unplaced);
        // When totals differ the order keeps 3, the total that a and b share against c's 4; a lone
        // begin line of the set's name places head first and an end line places tail last,
        // completing a set of 3.
        EXPECT_EQ(order.total, row.total);
        // Two begin lines place neither part, so with mid as part 2 of 3, parts 1 and 3 stay
        // missing.
        EXPECT_EQ(order.missing, row.missing);
        EXPECT_EQ(order.findings, row.findings);
    }
}

TEST(PartEvidence, FindingsNameThePartsAndTheirDisagreements) {
    // A single complete part, 1 of 1, carrying one disagreement of its own.
    PartEvidence part = Part("box", "k", 1, 1);
    // The message number appears in the finding's name, as PlaceName writes it.
    part.place.message = 3;
    part.disagreements.push_back("its =ybegin line says part 1, its Subject part 2");
    // Each disagreement becomes a finding led by the part's name, "box (message 3)", and a colon.
    EXPECT_EQ(OrderParts({part}).findings,
              std::vector<std::string>{"box (message 3): its =ybegin line says part 1, its "
                                       "Subject part 2"});
}

TEST(PartEvidence, MissingPartsAreNamedInRanges) {
    // NumberRanges sorts the numbers and joins runs of consecutive ones into a range, so 5, 1, 2,
    // 3 gives 1-3, 5.
    EXPECT_EQ(NumberRanges({5, 1, 2, 3}), "1-3, 5");
    // Duplicates count once, and a run of just two numbers is still a range, 9-10.
    EXPECT_EQ(NumberRanges({7, 7, 9, 10}), "7, 9-10");
    EXPECT_EQ(NumberRanges({}), "");
    // One number reads "part" and more read "parts", each followed by the ranges and then "of" the
    // total.
    EXPECT_EQ(MissingPartsText({4}, 7), "part 4 of 7 missing");
    EXPECT_EQ(MissingPartsText({4, 6, 7}, 9), "parts 4, 6-7 of 9 missing");
    // A total of 0 drops the "of" clause, and an empty list gives an empty text.
    EXPECT_EQ(MissingPartsText({2}, 0), "part 2 missing");
    EXPECT_EQ(MissingPartsText({}, 7), "");
}

TEST(PartEvidence, ReadsAMessageOfAMailboxAndTheTailOfALongFile) {
    testing::TempDir dir;
    const std::string first = "Subject: photo.jpg (1/2)\n\nbegin 644 photo.jpg\n" + kBody;
    const std::string second = "Subject: photo.jpg (2/2)\n\n" + kBody + "`\nend\n";
    // Two messages in one mailbox, each led by a From line: the first holds part 1 with its begin
    // line, the second part 2 with the end line.
    const std::string box = "From a@b Fri Dec 18 01:00:00 2026\n" + first + "\n" +
                            "From a@b Fri Dec 18 01:00:00 2026\n" + second;
    testing::WriteFile(dir / "box", box);
    // The place starts at the second message's Subject, just past its From line, runs to the end
    // of the file, and carries message number 2.
    PartPlace place{dir / "box", box.size() - second.size(), second.size(), 2};
    const platform::Result<PartEvidence> evidence = ReadPartEvidence(place);
    ASSERT_TRUE(evidence);
    // Only the second message is read: its Subject gives part 2 and its end line is found, while
    // the first message's begin line is not seen.
    EXPECT_EQ(evidence->number, 2);
    EXPECT_TRUE(evidence->end_line);
    EXPECT_FALSE(evidence->begin_line);
    // PlaceName adds the message number to the path.
    EXPECT_EQ(PlaceName(evidence->place), dir / "box (message 2)");

    // The =yend line lies past the head: it is read from the tail.
    std::string big = kYencPart3.substr(0, kYencPart3.find("abc"));
    // The =yend line stands beyond twice kEvidenceHead bytes of body, out of the head's reach.
    big += std::string(kEvidenceHead * 2, 'a') + "\n=yend size=100 part=3\n";
    testing::WriteFile(dir / "big", big);
    // A place given as a path alone covers the whole file, as its length shows.
    const platform::Result<PartEvidence> long_part = ReadPartEvidence({dir / "big"});
    ASSERT_TRUE(long_part);
    EXPECT_EQ(long_part->place.length, big.size());
    EXPECT_EQ(long_part->number, 3);
    // The number comes from the =ybegin line in the head, and yend from the tail.
    EXPECT_TRUE(long_part->yend);

    // Reading fails both for a file that does not exist and for a folder.
    EXPECT_FALSE(ReadPartEvidence({dir / "none"}));
    EXPECT_FALSE(ReadPartEvidence({dir.path()}));
}

}  // namespace
}  // namespace tavrel
