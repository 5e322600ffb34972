// Decode All: the survey of files, folders and mailboxes into sets (FindSets) and their decode
// (FileJobs::DecodeSets), over sets made here as posts and mails carry them: classic parts
// with a number in the Subject, yEnc parts of our own encoder, split messages
// (message/partial), Encode Multipart's numbered parts, and a mailbox of parts out of order;
// with parts missing, copied, and claimed twice.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runs/file_jobs.h"
#include "runs/set_finder.h"
#include "test_support.h"

namespace tavrel {
namespace {

using testing::RandomBytes;
using testing::ReadFile;
using testing::RecordingHost;
using testing::ReferenceText;
using testing::TempDir;
using testing::VectorLog;
using testing::WriteFile;

// `text` cut into `count` pieces between whole lines.
std::vector<std::string> SplitLines(const std::string& text, std::size_t count) {
    // Each line keeps its own newline, so the pieces joined again give back `text` exactly.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    std::vector<std::string> pieces(count);
    // Line i goes to piece i * count / lines, so the pieces stay in order and differ by at most
    // one line; 10 lines in 3 pieces give 4, 3 and 3 lines (i = 0..3 → 0, 4..6 → 1, 7..9 → 2), and
    // with more pieces than lines some pieces are empty.
    for (std::size_t i = 0; i < lines.size(); ++i) pieces[i * count / lines.size()] += lines[i];
    return pieces;
}

// A post of one part: a header block whose Subject numbers it, then its piece.
std::string Post(const std::string& subject, const std::string& piece, int id) {
    // The blank line after the Subject ends the header block, so `piece` is the whole body; `id`
    // gives each post a Message-ID of its own.
    return "From: poster@example.org\nMessage-ID: <" + std::to_string(id) +
           "@example.org>\nSubject: " + subject + "\n\n" + piece;
}

// The classic parts of `bytes` named `name`, each a post "NAME (i/N)".
std::vector<std::string> ClassicPosts(const std::string& name, const std::string& bytes,
                                      std::size_t count, int id = 1) {
    std::vector<std::string> posts;
    // The whole reference text of the file, its begin and end lines included, is cut by lines, so
    // each post's body holds whole lines and the bodies in order rebuild it.
    const std::vector<std::string> pieces = SplitLines(ReferenceText(name, bytes), count);
    for (std::size_t i = 0; i < count; ++i) {
        // Subjects read e.g. "photo.jpg (2/5)"; Message-IDs are id * 100 + i, so id 2 gives 200,
        // 201, ... and posts of sets built with different ids stay apart.
        posts.push_back(
            Post(name + " (" + std::to_string(i + 1) + "/" + std::to_string(count) + ")", pieces[i],
                 id * 100 + static_cast<int>(i)));
    }
    return posts;
}

// A mail with `bytes` attached as base64 under `name`.
std::string AttachmentMail(const std::string& name, const std::string& bytes) {
    // Hand-made base64: each 3 bytes form a 24-bit value cut into four 6-bit indices; bytes past
    // the end count as 0 and their characters become '='.
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto byte = [&](std::size_t k) {
            return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
        };
        // With 4 bytes the second group (i = 3) reads byte 3 and two zeros, and since 4 and 5 are
        // not below 4 it ends in "==".
        const unsigned value = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        base64 += kAlphabet[value >> 18 & 63];
        base64 += kAlphabet[value >> 12 & 63];
        base64 += i + 1 < bytes.size() ? kAlphabet[value >> 6 & 63] : '=';
        base64 += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
        // The size grows by 4 per group, so it reaches 76 after 19 groups, 153 after 38, and so
        // on; each test puts a newline there, giving lines of 76 characters.
        if (base64.size() % 77 == 76) base64 += '\n';
    }
    // A multipart/mixed mail with boundary "cut": a text part, then the attachment part, then the
    // closing "--cut--".
    return "Subject: " + name +
           "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"cut\"\n\n--cut\n"
           "Content-Type: text/plain\n\nsee attached\n--cut\nContent-Type: "
           "application/octet-stream; name=\"" +
           name + "\"\nContent-Transfer-Encoding: base64\n\n" + base64 + "\n--cut--\n";
}

// The parts of a split message (message/partial) whose whole is AttachmentMail.
std::vector<std::string> PartialMails(const std::string& name, const std::string& bytes,
                                      std::size_t count) {
    // The whole mail, headers included, is cut by lines, so the first part's body begins with the
    // whole mail's own header block.
    const std::string whole = AttachmentMail(name, bytes);
    std::vector<std::string> parts;
    const std::vector<std::string> pieces = SplitLines(whole, count);
    // Every part shares one id and total, and only its number changes; the header block written
    // here is not part of the pieces.
    for (std::size_t i = 0; i < count; ++i) {
        parts.push_back("From: sender@example.org\nSubject: " + name +
                        "\nMIME-Version: 1.0\nContent-Type: message/partial; "
                        "id=\"split-" +
                        name + "@example.org\"; number=" + std::to_string(i + 1) +
                        "; total=" + std::to_string(count) + "\n\n" + pieces[i]);
    }
    return parts;
}

// The parts of `bytes` as our own encoder writes them: yEnc parts, or classic numbered parts.
std::map<std::string, std::string> EncodedParts(const std::string& name, const std::string& bytes,
                                                EncodeForm form, int part_kb) {
    // Encodes `bytes` in a folder of its own and collects each file there except the input, keyed
    // by name; a failed EncodeFiles fails the test but still returns what was written.
    TempDir work;
    WriteFile(work / name, bytes);
    JobOptions options;
    options.form = form;
    VectorLog log;
    RecordingHost host;
    FileJobs jobs(log, host, options);
    EXPECT_TRUE(jobs.EncodeFiles({work / name}, part_kb));
    std::map<std::string, std::string> parts;
    for (const std::string& file : work.List()) {
        if (file != name) parts[file] = ReadFile(work / file);
    }
    return parts;
}

// A mailbox of `messages`, each after its "From " line.
std::string Mailbox(const std::vector<std::string>& messages) {
    // A "From " separator line goes before each message and an empty line after it, so one
    // message's body never runs into the next separator.
    std::string box;
    for (const std::string& message : messages)
        box += "From sender@example.org Thu Dec 17 10:00:00 2026\n" + message + "\n";
    return box;
}

// What one DecodeAll gathers: DecodeSets' result, the log, what the host was told, and every file
// in the output folder afterwards.
struct Decoded {
    bool complete = false;
    std::vector<std::string> log;
    std::vector<std::string> shortfalls;
    std::vector<std::string> errors;
    std::map<std::string, std::string> outputs;
    // Log, then shortfalls, then errors, one per line; it is used only as the text of a failed
    // expectation.
    std::string Log() const {
        std::string text;
        for (const auto* list : {&log, &shortfalls, &errors}) {
            for (const std::string& line : *list) text += line + "\n";
        }
        return text;
    }
};

// One SetListLine per set, in the survey's order, for comparison with SetCase::lines.
std::vector<std::string> ListLines(const SetSurvey& survey) {
    std::vector<std::string> lines;
    for (const FoundSet& set : survey.sets) lines.push_back(SetListLine(set));
    return lines;
}

// Surveys `paths` and decodes every set found into `out`.
Decoded DecodeAll(const std::vector<std::string>& paths, const TempDir& out,
                  bool keep_incomplete = false) {
    // Surveys `paths` itself, then selects every set by passing one `true` per set found.
    NoProgress progress;
    const SetSurvey survey = FindSets(paths, progress);
    VectorLog log;
    RecordingHost host;
    JobOptions options;
    options.output_folder = out.path();
    options.keep_incomplete = keep_incomplete;
    FileJobs jobs(log, host, options);
    Decoded result;
    result.complete = jobs.DecodeSets(survey, std::vector<bool>(survey.sets.size(), true));
    result.log = log.lines;
    result.shortfalls = host.shortfalls;
    result.errors = host.errors;
    // Every file in `out` counts, including any the test wrote there before the run.
    for (const std::string& name : out.List()) result.outputs[name] = ReadFile(out / name);
    return result;
}

// Writes `files` into `dir` under names that sort in no useful order.
void WriteShuffled(const TempDir& dir, const std::vector<std::string>& files, unsigned seed,
                   const std::string& prefix = "article") {
    // `order` starts as 0..n-1 and is shuffled with a fixed seed, so each run writes the same
    // names.
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    // File i is named after order[i] * 7919 % 100003; order 0 gives "article0", 1 gives
    // "article7919", 13 gives 102947 % 100003 = "article2944", so name order tells nothing of part
    // order.
    for (std::size_t i = 0; i < files.size(); ++i)
        WriteFile(dir / (prefix + std::to_string(order[i] * 7919 % 100003)), files[i]);
}

struct SetCase {
    const char* what;
    // Writes the case's inputs into the folder.
    std::function<void(const TempDir&)> make;
    std::vector<std::string> lines;              // SetListLine of each set, in order
    std::map<std::string, std::string> decoded;  // what DecodeSets creates
    // What DecodeSets must return for the case.
    bool complete;
    std::string warning;  // a text one of the log's warnings holds ("": none is logged)
};

// Fixed seeds and distinct sizes make each input the same on every run, and different from the
// others.
const std::string kPhoto = RandomBytes(20000, 11);
const std::string kNotes = RandomBytes(7000, 12);
const std::string kData = RandomBytes(3000, 13);

std::vector<SetCase> SetCases() {
    return {
        {"classic posts numbered in their Subjects, shuffled",
         [](const TempDir& dir) { WriteShuffled(dir, ClassicPosts("photo.jpg", kPhoto, 5), 1); },
         {"photo.jpg: complete, 5 parts"},
         {{"photo.jpg", kPhoto}},
         true,
         ""},
        {"yEnc parts of our own encoder, renamed and shuffled",
         [](const TempDir& dir) {
             // Only the parts' contents are kept; the encoder's file names are dropped before
             // shuffling, so sets must be found from the contents alone.
             std::vector<std::string> parts;
             for (const auto& [name, text] :
                  EncodedParts("photo.jpg", kPhoto, EncodeForm::kYenc, 4))
                 parts.push_back(text);
             WriteShuffled(dir, parts, 2);
         },
         {"photo.jpg: complete, 6 parts"},
         {{"photo.jpg", kPhoto}},
         true,
         ""},
        {"Encode Multipart's numbered parts and a single beside them",
         [](const TempDir& dir) {
             // These parts keep the encoder's own names; notes.uue is a single of one part, and
             // readme.txt holds nothing to decode, so it adds no set.
             for (const auto& [name, text] :
                  EncodedParts("photo.jpg", kPhoto, EncodeForm::kUuencode, 8))
                 WriteFile(dir / name, text);
             // The set lines expected here list notes.txt before photo.jpg.
             WriteFile(dir / "notes.uue", ReferenceText("notes.txt", kNotes));
             WriteFile(dir / "readme.txt", "nothing to decode here\n");
         },
         {"notes.txt: complete, 1 part", "photo.jpg: complete, 4 parts"},
         {{"photo.jpg", kPhoto}, {"notes.txt", kNotes}},
         true,
         ""},
        {"a split message (message/partial) in three mails, shuffled",
         [](const TempDir& dir) { WriteShuffled(dir, PartialMails("report.pdf", kNotes, 3), 3); },
         {"report.pdf: complete, 3 parts"},
         {{"report.pdf", kNotes}},
         true,
         ""},
        {"a mailbox of two sets' parts out of order, and a single mail",
         [](const TempDir& dir) {
             // Ids 1 and 2 keep the two sets' Message-IDs apart; the expected lines follow the
             // order in which each set's first message appears in the mailbox.
             std::vector<std::string> photo = ClassicPosts("photo.jpg", kPhoto, 4, 1);
             std::vector<std::string> notes = ClassicPosts("notes.txt", kNotes, 2, 2);
             WriteFile(dir / "mbox", Mailbox({photo[2], notes[1], AttachmentMail("data.bin", kData),
                                              photo[0], photo[3], notes[0], photo[1]}));
         },
         {"photo.jpg: complete, 4 parts", "notes.txt: complete, 2 parts",
          "data.bin: complete, 1 part"},
         {{"photo.jpg", kPhoto}, {"notes.txt", kNotes}, {"data.bin", kData}},
         true,
         ""},
        {"a part missing: told, not created",
         [](const TempDir& dir) {
             // Erasing index 3 removes part 4 of 6; without keep_incomplete nothing is created and
             // the case expects a warning naming the missing part.
             std::vector<std::string> posts = ClassicPosts("photo.jpg", kPhoto, 6);
             posts.erase(posts.begin() + 3);
             WriteShuffled(dir, posts, 4);
         },
         {"photo.jpg: incomplete, parts 1-3, 5-6 of 6 (missing 4)"},
         {},
         false,
         "photo.jpg: part 4 of 6 missing; it was not created."},
        {"a copy of a part, under another header, is used once",
         [](const TempDir& dir) {
             std::vector<std::string> posts = ClassicPosts("photo.jpg", kPhoto, 4);
             // A reply with no number and an empty body, which must add no set and no part.
             posts.push_back(Post("Re: photo.jpg", "", 77));
             // The body begins after the first blank line, the end of the header block Post
             // writes.
             const std::size_t body = posts[2].find("\n\n") + 2;
             // The same body as part 3 under another Subject and Message-ID; its identical
             // contents make it a copy, so it is used once.
             posts.push_back(Post("photo.jpg (3/4) [repost]", posts[2].substr(body), 78));
             WriteShuffled(dir, posts, 5);
         },
         {"photo.jpg: complete, 4 parts"},
         {{"photo.jpg", kPhoto}},
         true,
         ""},
        {"two parts that claim one number with different contents: neither is used",
         [](const TempDir& dir) {
             std::vector<std::string> posts = ClassicPosts("photo.jpg", kPhoto, 4);
             std::string other = posts[1];
             // One character three from the end is set to 'A', or to 'B' where it already was 'A',
             // so this copy of part 2 always differs from the original.
             other[other.size() - 3] = other[other.size() - 3] == 'A' ? 'B' : 'A';
             posts.push_back(other);
             WriteShuffled(dir, posts, 6);
         },
         {"photo.jpg: incomplete, parts 1, 3-4 of 4 (missing 2)"},
         {},
         false,
         "with different contents; neither was used"},
        {"the only part, claimed twice with different contents: told, nothing made",
         [](const TempDir& dir) {
             std::vector<std::string> posts = ClassicPosts("photo.jpg", kPhoto, 1);
             // A copy of the only part with one bit flipped ten characters from the end: two
             // claims of part 1 with different contents, so the set has no usable part.
             posts.push_back(posts[0]);
             posts[1][posts[1].size() - 10] ^= 1;
             WriteShuffled(dir, posts, 12);
         },
         {"photo.jpg: incomplete, no parts of 1 (missing 1)"},
         {},
         false,
         "with different contents; neither was used"},
        {"a yEnc part 1 of 1 without a range is a single, its damage told as Decode tells it",
         [](const TempDir& dir) {
             // With part_kb 0 the encoder's output is taken as a single file, the map's first
             // entry.
             std::string text =
                 EncodedParts("data.bin", kData, EncodeForm::kYenc, 0).begin()->second;
             // Posted as part 1 of 1, with no range, and both its lines state a size too large.
             const std::string size = "size=" + std::to_string(kData.size());
             const std::string larger = "size=" + std::to_string(kData.size() + 1);
             text.replace(text.find(size), size.size(), larger);
             text.replace(text.rfind(size), size.size(), larger);
             // Replaces the first seven characters of the text with an =ybegin line that numbers
             // the single as part 1 of 1.
             text.replace(0, 7, "=ybegin part=1 total=1");
             WriteFile(dir / "data.yenc", text);
         },
         {"data.bin: complete, 1 part"},
         {{"data.bin", kData}},
         false,
         "Warning : its =yend line states"},
        {"a total that changes: the part that says so is a set of its own, nothing is joined",
         [](const TempDir& dir) {
             // Part 3 is reposted with a total of 5 under its own Message-ID 79; files are named
             // post1 to post4 in part order and not shuffled.
             std::vector<std::string> posts = ClassicPosts("photo.jpg", kPhoto, 4);
             const std::size_t body = posts[2].find("\n\n") + 2;
             posts[2] = Post("photo.jpg (3/5)", posts[2].substr(body), 79);
             for (std::size_t i = 0; i < posts.size(); ++i)
                 WriteFile(dir / ("post" + std::to_string(i + 1)), posts[i]);
         },
         {"photo.jpg: incomplete, parts 1-2, 4 of 4 (missing 3)",
          "photo.jpg: incomplete, part 3 of 5 (missing 1-2, 4-5)"},
         {},
         false,
         "makes photo.jpg, as the set of"},
        {"a number past the total: that part is left out and told",
         [](const TempDir& dir) {
             // A post numbered 4 of 3 whose body is another file's text; photo.jpg is still made
             // from parts 1 to 3, yet DecodeSets reports the run as not complete.
             std::vector<std::string> posts = ClassicPosts("photo.jpg", kPhoto, 3);
             posts.push_back(Post("photo.jpg (4/3)", ReferenceText("photo.jpg", kNotes), 80));
             WriteShuffled(dir, posts, 7);
         },
         {"photo.jpg: complete, 3 parts"},
         {{"photo.jpg", kPhoto}},
         false,
         "says it is part 4 of 3"},
    };
}

// Each case runs in fresh folders; SCOPED_TRACE names the case in every failure inside the loop.
TEST(DecodeAll, SetsAreFoundListedAndDecodedExactly) {
    for (const SetCase& c : SetCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir);
        NoProgress progress;
        // This survey only checks the set lines; DecodeAll below makes its own survey of the same
        // folder.
        const SetSurvey survey = FindSets({dir.path()}, progress);
        EXPECT_EQ(c.lines, ListLines(survey));
        EXPECT_TRUE(survey.errors.empty());
        TempDir out;
        const Decoded got = DecodeAll({dir.path()}, out);
        EXPECT_EQ(c.complete, got.complete) << got.Log();
        EXPECT_EQ(c.decoded.size(), got.outputs.size()) << got.Log();
        for (const auto& [name, bytes] : c.decoded) {
            EXPECT_TRUE(got.outputs.count(name) && got.outputs.at(name) == bytes) << name << "\n"
                                                                                  << got.Log();
        }
        // A line counts when it starts with "Warning : " and holds the case's text; for a case
        // with "" any warning line matches, so the expectation below then requires that no warning
        // be logged.
        const bool warned = std::any_of(got.log.begin(), got.log.end(), [&](const std::string& l) {
            return l.rfind("Warning : ", 0) == 0 && l.find(c.warning) != std::string::npos;
        });
        EXPECT_EQ(!c.warning.empty(), warned) << got.Log();
        EXPECT_TRUE(got.errors.empty()) << got.Log();
    }
}

// An incomplete set decoded on request is kept as incomplete: beside a file of its name, never
// over it.
TEST(DecodeAll, AnIncompleteSetKeptOnRequestReplacesNothing) {
    // Part 4 of 6 is removed, as in the table's missing-part case, but here keep_incomplete is
    // set.
    TempDir dir;
    std::vector<std::string> posts = ClassicPosts("photo.jpg", kPhoto, 6);
    posts.erase(posts.begin() + 3);
    WriteShuffled(dir, posts, 8);
    TempDir out;
    // A file already named photo.jpg in the output folder, which the incomplete output must not
    // replace.
    WriteFile(out / "photo.jpg", "was here");
    const Decoded got = DecodeAll({dir.path()}, out, true);
    EXPECT_FALSE(got.complete);
    EXPECT_EQ("was here", ReadFile(out / "photo.jpg")) << got.Log();
    // The old photo.jpg plus the incomplete output under another name.
    EXPECT_EQ(2u, got.outputs.size()) << got.Log();
    EXPECT_NE(std::string::npos,
              got.Log().find("photo.jpg: part 4 of 6 missing; it was kept as incomplete."))
        << got.Log();
}

// A host that counts the runs it is asked for, cancels at a chosen query of the progress, and
// counts what it is told while a progress is out.
class CountingHost final : public JobHost {
  public:
    // Marks its host as running from construction to destruction, and passes every progress call
    // to a RecordingProgress, which keeps the counts and answers cancel queries.
    class Tracked final : public Progress {
      public:
        explicit Tracked(CountingHost& host) : m_host(host) { m_host.running = true; }
        ~Tracked() override { m_host.running = false; }
        void SetRange(std::int64_t lower, std::int64_t upper) override {
            m_recorded.SetRange(lower, upper);
        }
        void StepIt(std::int64_t steps) override { m_recorded.StepIt(steps); }
        void SetPos(std::int64_t position) override { m_recorded.SetPos(position); }
        bool IsCancelRequested() override { return m_recorded.IsCancelRequested(); }
        testing::RecordingProgress m_recorded;

      private:
        CountingHost& m_host;
    };
    std::unique_ptr<Progress> StartRun(RunKind, std::uint64_t bytes) override {
        ++runs;
        run_bytes = bytes;
        auto progress = std::make_unique<Tracked>(*this);
        // Each progress handed out gets the host's cancel schedule, so a test sets cancel_at
        // before the run.
        progress->m_recorded.cancel_at = cancel_at;
        return progress;
    }
    // `running` adds 1 only while a Tracked progress is alive, so told_while_running counts what
    // the host was told during a run.
    void ShowError(const RunError&) override { told_while_running += running; }
    void ShowShortfall(const Shortfall&) override {
        ++shortfalls;
        told_while_running += running;
    }
    // True only between a Tracked's construction and its destruction.
    bool running = false;
    int told_while_running = 0;
    int shortfalls = 0;
    int runs = 0;
    std::uint64_t run_bytes = 0;
    std::vector<int> cancel_at;
};

// Every set's decode moves one progress over the bytes of all, and one Cancel ends them all.
TEST(DecodeAll, OneProgressOverAllSetsAndOneCancel) {
    // Three complete sets (photo.jpg in 3 posts, notes.txt in 2, a single) and cut.bin with part 2
    // of 3 removed, under the prefixes a, b and c.
    TempDir dir;
    WriteShuffled(dir, ClassicPosts("photo.jpg", kPhoto, 3, 1), 9, "a");
    WriteShuffled(dir, ClassicPosts("notes.txt", kNotes, 2, 2), 10, "b");
    WriteFile(dir / "single.uue", ReferenceText("data.bin", kData));
    // An incomplete set, told (as the host is told anything) only once the progress is let go.
    std::vector<std::string> cut = ClassicPosts("cut.bin", kData, 3, 3);
    cut.erase(cut.begin() + 1);
    WriteShuffled(dir, cut, 13, "c");
    testing::RecordingProgress survey_progress;
    const SetSurvey survey = FindSets({dir.path()}, survey_progress);
    // cut.bin is found as a set even though it cannot be made.
    ASSERT_EQ(4u, survey.sets.size());
    std::uint64_t bytes = 0;
    // The size of every input file, which the survey's progress must cover exactly and end on.
    for (const std::string& name : dir.List()) bytes += ReadFile(dir / name).size();
    std::uint64_t cut_bytes = 0;
    // The bytes of cut.bin's two remaining posts, left out of the decode run's range since an
    // incomplete set is not decoded here.
    for (const std::string& post : cut) cut_bytes += post.size();
    EXPECT_EQ(static_cast<std::int64_t>(bytes), survey_progress.upper_);
    EXPECT_EQ(survey_progress.upper_, survey_progress.position_);
    // The same survey is decoded twice: once to its end, once cancelled at the progress's second
    // query.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "run to its end");
        TempDir out;
        VectorLog log;
        CountingHost host;
        if (cancel) host.cancel_at = {2};
        JobOptions options;
        options.output_folder = out.path();
        FileJobs jobs(log, host, options);
        // One `true` per set of the four.
        const bool complete = jobs.DecodeSets(survey, {true, true, true, true});
        // A single run covers all the selected sets.
        EXPECT_EQ(1, host.runs);
        EXPECT_EQ(bytes - cut_bytes, host.run_bytes);
        // False both times, since cut.bin is never complete.
        EXPECT_FALSE(complete);
        EXPECT_EQ(0, host.told_while_running);
        EXPECT_LE(1, host.shortfalls);
        // Cancelled in the second set: the first was made, the rest not begun.
        EXPECT_EQ(cancel ? 1u : 3u, out.List().size());
    }
}

// 300 parts of one set, given shuffled under names that sort in no useful order, or as the
// messages of a mailbox in no order, join exactly with no more than a few files open at once.
TEST(DecodeAll, ThreeHundredShuffledPartsJoinExactly) {
    // 300 parts of about 2000 bytes each.
    const std::string bytes = RandomBytes(300 * 2000, 15);
    std::vector<std::string> posts = ClassicPosts("big.bin", bytes, 300);
    // The folder pass uses `posts` in part order; only the mailbox pass shuffles it in place, and
    // that pass comes second.
    for (const bool mailbox : {false, true}) {
        SCOPED_TRACE(mailbox ? "a mailbox" : "a folder");
        TempDir dir;
        if (mailbox) {
            std::mt19937 random(14);
            std::shuffle(posts.begin(), posts.end(), random);
            WriteFile(dir / "box", Mailbox(posts));
        } else {
            WriteShuffled(dir, posts, 11);
        }
        // The soft limit of open files is lowered to 32 around DecodeAll alone, so the run must
        // join 300 parts without keeping one file open for each.
        rlimit old_limit{};
        ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &old_limit));
        rlimit low = old_limit;
        low.rlim_cur = 32;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &low));
        TempDir out;
        const Decoded got = DecodeAll({dir.path()}, out);
        // The limit is restored before any expectation can end the test early.
        ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &old_limit));
        EXPECT_TRUE(got.complete) << got.Log();
        ASSERT_EQ(1u, got.outputs.size()) << got.Log();
        EXPECT_TRUE(got.outputs.at("big.bin") == bytes);
    }
}

// yEnc parts that UUDeview's uuenview writes, renamed so that their names tell nothing, are
// found and joined exactly.
TEST(DecodeAll, PartsOfAnIndependentEncoderJoinExactly) {
    // The test needs the uuenview command and is skipped where it is not found.
    if (!testing::HaveCommand("uuenview")) GTEST_SKIP() << "uuenview (UUDeview) is not installed";
    TempDir work;
    const std::string data = RandomBytes(60000, 16);
    WriteFile(work / "data.bin", data);
    // The encoder runs in the work folder; stderr joins stdout so its messages appear if it fails.
    const auto made = testing::RunCommand("cd " + testing::ShellQuote(work.path()) +
                                          " && uuenview -y -200 -od . data.bin 2>&1");
    ASSERT_EQ(0, made.status) << made.out;
    TempDir dir;
    std::vector<std::string> parts;
    for (const std::string& name : work.List()) {
        if (name != "data.bin") parts.push_back(ReadFile(work / name));
    }
    // At least two parts, so that joining is exercised.
    ASSERT_LE(2u, parts.size()) << made.out;
    WriteShuffled(dir, parts, 17);
    TempDir out;
    const Decoded got = DecodeAll({dir.path()}, out);
    EXPECT_TRUE(got.complete) << got.Log();
    // Exactly one output, named data.bin and holding the original bytes.
    EXPECT_TRUE(got.outputs == (std::map<std::string, std::string>{{"data.bin", data}}))
        << got.Log();
}

}  // namespace
}  // namespace tavrel
