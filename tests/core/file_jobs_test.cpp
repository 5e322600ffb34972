// The per-file work that the window and the command line share: what a whole command does
// across its files, and what it refuses.
#include "runs/file_jobs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "test_support.h"

namespace tavrel {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::ReferenceText;
using testing::TempDir;
using testing::WriteFile;

struct Jobs {
    testing::VectorLog log;
    RecordingHost host;
    FileJobs jobs{log, host};
};

// What falls short of a whole file, though nothing failed, reaches the host with the file it
// concerns and why: the command line tells it on standard error and sets its exit status by
// the kind. A Cancel is incomplete too, whatever asked for it.
TEST(FileJobs, EachShortfallReachesTheHostWithItsKindAndName) {
    struct Row {
        const char* what;
        bool encode;
        std::string text;  // the input's bytes
        bool cancel;
        std::vector<std::string> shortfalls;  // DIR stands for the folder
    };
    for (const Row& row : {
             Row{"whole", false, ReferenceText("out.bin", "abc"), false, {}},
             Row{"not uuencoded",
                 false,
                 "hello\n",
                 false,
                 {"nothing DIR/in: is not in uuencode format; nothing was decoded"}},
             Row{"cut",
                 false,
                 "begin 644 out.bin\n#86)C\n",
                 false,
                 {"incomplete DIR/out.bin: is incomplete: the text ended before its end line"}},
             Row{"decode cancelled",
                 false,
                 ReferenceText("out.bin", "abc"),
                 true,
                 {"incomplete DIR/in: was cancelled before it was done"}},
             Row{"encode cancelled",
                 true,
                 std::string(5000, 'x'),
                 true,
                 {"incomplete DIR/in.uue: holds only part of in: encoding was cancelled"}},
         }) {
        TempDir dir;
        WriteFile(dir / "in", row.text);
        Jobs run;
        run.host.cancel_runs = row.cancel;
        const bool complete =
            row.encode ? run.jobs.EncodeFiles({dir / "in"}, 0) : run.jobs.DecodeFiles({dir / "in"});
        EXPECT_EQ(row.shortfalls.empty(), complete) << row.what;
        std::vector<std::string> expected;
        for (std::string line : row.shortfalls)
            expected.push_back(line.replace(line.find("DIR"), 3, dir.path()));
        EXPECT_EQ(expected, run.host.shortfalls) << row.what;
        EXPECT_TRUE(run.host.errors.empty()) << row.what;
    }
}

// A text that another program cuts short while it is decoded fails as the encode of a file cut
// short does: the reason is shown as an error, and the section decoded so far is kept and told
// as incomplete. The cut comes after the first block was read, before any line was decoded.
TEST(FileJobs, ADecodeOfATextCutShortWhileItIsReadSaysSo) {
    const std::string data = testing::RandomBytes(20000, 3);
    const std::string text = ReferenceText("out.bin", data);
    struct Row {
        const char* what;
        std::size_t cut;
        std::size_t lines_kept;  // whole body lines before the cut
    };
    // The begin line is 18 bytes, every body line 62 ("M", 60 characters, line feed). What was
    // read before the cut (the first block, 4096 bytes) is decoded all the same.
    for (const Row& row :
         {Row{"inside a line", 10030, 161}, Row{"after a line", 18 + 62 * 100, 100},
          Row{"inside the first block", 1000, 65}}) {
        TempDir dir;
        WriteFile(dir / "in.uue", text);
        testing::VectorLog log;
        RecordingHost host;
        host.on_first_query = [&] {
            ASSERT_EQ(0, ::truncate((dir / "in.uue").c_str(), static_cast<off_t>(row.cut)));
        };
        JobOptions options;
        options.run.block_bytes = 4096;
        FileJobs jobs(log, host, options);
        EXPECT_FALSE(jobs.DecodeFiles({dir / "in.uue"})) << row.what;
        EXPECT_EQ(std::vector<std::string>{"File could not be read " + (dir / "in.uue") +
                                           ": the file became shorter while it was read"},
                  host.errors)
            << row.what;
        EXPECT_EQ(
            std::vector<std::string>{"incomplete " + (dir / "out.bin") +
                                     ": is incomplete: the text could not be read to its end"},
            host.shortfalls)
            << row.what;
        EXPECT_EQ(data.substr(0, 45 * row.lines_kept), ReadFile(dir / "out.bin")) << row.what;
    }
}

TEST(FileJobs, ACommandNeverReplacesAnOutputItMadeFromAnotherInput) {
    TempDir dir;
    {
        // Two sources that give the same text name.
        WriteFile(dir / "x.txt", "first");
        WriteFile(dir / "x.dat", "second");
        Jobs run;
        EXPECT_FALSE(run.jobs.EncodeFiles({dir / "x.txt", dir / "x.dat"}, 0));
        EXPECT_EQ(ReadFile(dir / "x.uue"), ReferenceText("x.txt", "first"));
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_EQ(run.host.errors[0], "File could not be opened " + (dir / "x.uue") +
                                          ": was created from " + (dir / "x.txt") +
                                          " by this command; it was left as it is");
    }
    {
        // Two texts that name the same file.
        WriteFile(dir / "a.uue", ReferenceText("photo.jpg", "from a"));
        WriteFile(dir / "b.uue", ReferenceText("photo.jpg", "from b"));
        Jobs run;
        EXPECT_FALSE(run.jobs.DecodeFiles({dir / "a.uue", dir / "b.uue"}));
        EXPECT_EQ(ReadFile(dir / "photo.jpg"), "from a");
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_NE(run.host.errors[0].find("was created from " + (dir / "a.uue")),
                  std::string::npos);
        // A later command may replace it, as any existing file.
        Jobs again;
        EXPECT_TRUE(again.jobs.DecodeFiles({dir / "b.uue"}));
        EXPECT_EQ(ReadFile(dir / "photo.jpg"), "from b");
    }
    {
        // Two sections of one text with one name: the later replaces the earlier, both logged.
        WriteFile(dir / "two.uue", ReferenceText("same", "one") + ReferenceText("same", "two"));
        Jobs run;
        EXPECT_TRUE(run.jobs.DecodeFiles({dir / "two.uue"}));
        EXPECT_EQ(ReadFile(dir / "same"), "two");
        EXPECT_EQ(run.log.lines,
                  (std::vector<std::string>{"Decoding " + (dir / "two.uue"), "Created file :same",
                                            "Created file :same"}));
    }
}

// Every input of a command is kept from all of its outputs, not only from the run that reads
// it: the input is known by its file, whatever name leads to it.
TEST(FileJobs, NoOutputReplacesAnyInputOfTheCommand) {
    TempDir dir;
    {
        // The text of `a` would be a.uue, the second input.
        WriteFile(dir / "a", "source");
        WriteFile(dir / "a.uue", "the user's text");
        Jobs run;
        EXPECT_FALSE(run.jobs.EncodeFiles({dir / "a", dir / "a.uue"}, 0));
        EXPECT_EQ("the user's text", ReadFile(dir / "a.uue"));
        ASSERT_FALSE(run.host.errors.empty());
        EXPECT_EQ(run.host.errors[0], "File could not be opened " + (dir / "a.uue") +
                                          ": is an input of this command; the output of " +
                                          (dir / "a") + " was not written over it");
    }
    {
        // a.uue's section names b.uue, which is read after it (under another name): b.uue is
        // left as it is, and its own section is still decoded.
        const std::string b_text = ReferenceText("b.bin", "from b");
        WriteFile(dir / "a.uue", ReferenceText("b.uue", "from a"));
        WriteFile(dir / "b.uue", b_text);
        Jobs run;
        const std::string b_named = dir.path() + "/./b.uue";
        EXPECT_FALSE(run.jobs.DecodeFiles({dir / "a.uue", b_named}));
        EXPECT_EQ(b_text, ReadFile(dir / "b.uue"));
        EXPECT_EQ("from b", ReadFile(dir / "b.bin"));
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_EQ(run.host.errors[0], "File could not be opened " + (dir / "b.uue") +
                                          ": is the input " + b_named +
                                          " of this command; the output of " + (dir / "a.uue") +
                                          " was not written over it");
    }
    {
        // The files of one drop count as the inputs of one command.
        WriteFile(dir / "mail.uue", ReferenceText("notes.txt", "from the mail"));
        WriteFile(dir / "notes.txt", "the user's notes");
        Jobs run;
        run.jobs.BeginGroup({dir / "mail.uue", dir / "notes.txt"});
        EXPECT_FALSE(run.jobs.DecodeFiles({dir / "mail.uue"}));
        EXPECT_TRUE(run.jobs.EncodeFiles({dir / "notes.txt"}, 0));
        run.jobs.EndGroup();
        EXPECT_EQ("the user's notes", ReadFile(dir / "notes.txt"));
        EXPECT_EQ(ReferenceText("notes.txt", "the user's notes"), ReadFile(dir / "notes.uue"));
    }
}

// A file that was there before is replaced only as the host answers, and the log tells what
// became of it in a line of its own after the output's line. The command line's host answers
// Replace; the window asks the user.
TEST(FileJobs, AFileThatWasThereIsReplacedKeptBesideOrSkippedAsTheHostAnswers) {
    using Choice = ReplaceChoice;
    const std::string kThere = "Warning : the file that was there as ";
    struct Row {
        const char* what;
        std::vector<ReplaceAnswer> answers;
        std::size_t asked;
        std::string notes, mail;  // the two files afterwards
        std::vector<std::string> notes_log, mail_log;
    };
    const Row rows[] = {
        {"default: replace, each said",
         {},
         2,
         "new notes",
         "new mail",
         {"Created file :notes.txt", kThere + "notes.txt was replaced."},
         {"Created file :mail.txt", kThere + "mail.txt was replaced."}},
        {"keep both, then skip",
         {{Choice::kKeepBoth, false}, {Choice::kSkip, false}},
         2,
         "old notes",
         "old mail",
         {"Created file :notes (2).txt",
          kThere + "notes.txt was left as it is; the new one is notes (2).txt."},
         {kThere + "mail.txt was left as it is; the new one was skipped."}},
        {"skip, for all",
         {{Choice::kSkip, true}},
         1,
         "old notes",
         "old mail",
         {kThere + "notes.txt was left as it is; the new one was skipped."},
         {kThere + "mail.txt was left as it is; the new one was skipped."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        WriteFile(dir / "notes.txt", "old notes");
        WriteFile(dir / "notes (1).txt", "taken too");
        WriteFile(dir / "mail.txt", "old mail");
        // A fresh name and a name given twice in one text are never asked about.
        WriteFile(dir / "in.uue",
                  ReferenceText("notes.txt", "new notes") + ReferenceText("fresh.bin", "one") +
                      ReferenceText("fresh.bin", "two") + ReferenceText("mail.txt", "new mail"));
        Jobs run;
        run.host.replace_answers.assign(row.answers.begin(), row.answers.end());
        EXPECT_TRUE(run.jobs.DecodeFiles({dir / "in.uue"}));
        ASSERT_EQ(row.asked, run.host.replace_asked.size());
        EXPECT_EQ(dir / "notes.txt", run.host.replace_asked[0]);
        EXPECT_EQ(row.notes, ReadFile(dir / "notes.txt"));
        EXPECT_EQ(row.mail, ReadFile(dir / "mail.txt"));
        EXPECT_EQ("taken too", ReadFile(dir / "notes (1).txt"));
        EXPECT_EQ("two", ReadFile(dir / "fresh.bin"));
        std::vector<std::string> log = {"Decoding " + (dir / "in.uue")};
        log.insert(log.end(), row.notes_log.begin(), row.notes_log.end());
        log.insert(log.end(), 2, "Created file :fresh.bin");
        log.insert(log.end(), row.mail_log.begin(), row.mail_log.end());
        EXPECT_EQ(log, run.log.lines);
    }
    TempDir dir;
    WriteFile(dir / "notes.txt", "old notes");
    WriteFile(dir / "in.uue", ReferenceText("notes.txt", "new notes"));
    Jobs run;
    run.host.replace_answers = {{Choice::kKeepBoth, false}};
    EXPECT_TRUE(run.jobs.DecodeFiles({dir / "in.uue"}));
    EXPECT_EQ("new notes", ReadFile(dir / "notes (1).txt"));
    EXPECT_EQ("old notes", ReadFile(dir / "notes.txt"));
}

// Encode asks the same, for a single text and for each part of a set (the parts wait until the
// set is whole, then each is asked about); "Apply to all" lasts until the command's end.
TEST(FileJobs, EncodeAsksBeforeReplacingATextOrAPartAndApplyToAllEndsWithTheCommand) {
    TempDir dir;
    WriteFile(dir / "photo.jpg", std::string(3000, 'p'));
    WriteFile(dir / "photo.uue", "old text");
    WriteFile(dir / "photo01.uue", "old part 1");
    WriteFile(dir / "photo02.uue", "old part 2");
    {
        Jobs run;
        run.host.replace_answers = {{ReplaceChoice::kSkip, false}};
        EXPECT_TRUE(run.jobs.EncodeFiles({dir / "photo.jpg"}, 0));
        EXPECT_EQ("old text", ReadFile(dir / "photo.uue"));
        EXPECT_EQ(run.log.lines,
                  (std::vector<std::string>{"Encoding " + (dir / "photo.jpg"),
                                            "Warning : the file that was there as photo.uue was "
                                            "left as it is; the new one was skipped."}));
    }
    Jobs run;
    run.host.replace_answers = {{ReplaceChoice::kKeepBoth, true}};
    EXPECT_TRUE(run.jobs.EncodeFiles({dir / "photo.jpg"}, 2));
    EXPECT_EQ(run.host.replace_asked, std::vector<std::string>{dir / "photo01.uue"});
    EXPECT_EQ("old part 1", ReadFile(dir / "photo01.uue"));
    EXPECT_EQ("old part 2", ReadFile(dir / "photo02.uue"));
    EXPECT_EQ(0u, ReadFile(dir / "photo01 (1).uue").find("begin 644 photo.jpg\n"));
    EXPECT_FALSE(ReadFile(dir / "photo02 (1).uue").empty());
    EXPECT_EQ(run.log.lines,
              (std::vector<std::string>{
                  "Encoding " + (dir / "photo.jpg"), "Created file : photo01 (1).uue",
                  "Warning : the file that was there as photo01.uue was left as it is; the new "
                  "one is photo01 (1).uue.",
                  "Created file : photo02 (1).uue",
                  "Warning : the file that was there as photo02.uue was left as it is; the new "
                  "one is photo02 (1).uue.",
                  "Created file : photo03.uue"}));
    // The next command asks again.
    run.host.replace_answers = {{ReplaceChoice::kReplace, false}};
    EXPECT_TRUE(run.jobs.EncodeFiles({dir / "photo.jpg"}, 0));
    EXPECT_EQ(run.host.replace_asked.size(), 2u);
    EXPECT_EQ(ReferenceText("photo.jpg", std::string(3000, 'p')), ReadFile(dir / "photo.uue"));
}

// A join's output over a file that was there is asked about once the join is read whole and
// found in order, and not at all when it is kept beside.
TEST(FileJobs, AJoinAsksOnlyWhenItsOutputMayReplaceTheFile) {
    TempDir dir;
    const std::string text = ReferenceText("photo.jpg", std::string(500, 'q'));
    const std::size_t cut = text.find('\n', text.size() / 2) + 1;
    WriteFile(dir / "p1.uue", text.substr(0, cut));
    WriteFile(dir / "p2.uue", text.substr(cut));
    WriteFile(dir / "photo.jpg", "the user's photo");
    {
        Jobs run;  // out of order: kept beside, nothing asked
        EXPECT_FALSE(run.jobs.DecodeParts({dir / "p2.uue", dir / "p1.uue"}));
        EXPECT_TRUE(run.host.replace_asked.empty());
        EXPECT_EQ("the user's photo", ReadFile(dir / "photo.jpg"));
    }
    Jobs run;
    EXPECT_TRUE(run.jobs.DecodeParts({dir / "p1.uue", dir / "p2.uue"}));
    EXPECT_EQ(run.host.replace_asked, std::vector<std::string>{dir / "photo.jpg"});
    EXPECT_EQ(std::string(500, 'q'), ReadFile(dir / "photo.jpg"));
    EXPECT_EQ(run.log.lines.back(), "Warning : the file that was there as photo.jpg was replaced.");
}

TEST(FileJobs, EveryFileADecodeCreatesIsLogged) {
    TempDir dir;
    WriteFile(dir / "mail.uue", "From: x\n\n" + ReferenceText("photo.jpg", "picture") + "-- \n" +
                                    ReferenceText(".bashrc", "rm -rf ~"));
    Jobs run;
    EXPECT_TRUE(run.jobs.DecodeFiles({dir / "mail.uue"}));
    EXPECT_EQ(run.log.lines,
              (std::vector<std::string>{"Decoding " + (dir / "mail.uue"), "Created file :photo.jpg",
                                        "Created file :.bashrc"}));
}

TEST(FileJobs, ANameWithALineBreakIsNotEncoded) {
    TempDir dir;
    for (const char* name : {"x\n#0V%T", "x\rend"}) {
        WriteFile(dir / name, "data");
        Jobs run;
        EXPECT_FALSE(run.jobs.EncodeFiles({dir / name}, 0));
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_NE(run.host.errors[0].find("line break"), std::string::npos);
        EXPECT_TRUE(run.log.lines.empty());
        ::unlink((dir / name).c_str());
        EXPECT_TRUE(dir.List().empty());
    }
}

// A name comes back from its own text as it stands, or it is not encoded: never changed.
TEST(FileJobs, NamesComeBackAsTheyStandOrAreNotEncoded) {
    TempDir dir;
    for (const char* name : {"meeting 10:30.txt", "back\\slash", "ab:c\\d:", "-x"}) {
        SCOPED_TRACE(name);
        TempDir text, out;
        WriteFile(dir / name, "data");
        Jobs run;
        run.jobs.Options().output_folder = text.path();
        ASSERT_TRUE(run.jobs.EncodeFiles({dir / name}, 0));
        ASSERT_EQ(1u, text.List().size());
        Jobs back;
        back.jobs.Options().output_folder = out.path();
        EXPECT_TRUE(back.jobs.DecodeFiles({text / text.List().front()}));
        EXPECT_EQ((std::vector<std::string>{name}), out.List());
        EXPECT_EQ("data", ReadFile(out / name));
    }
    for (const char* name : {" lead", "trail ", "tab\t", "C:x", "\\x"}) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, "data");
        Jobs run;
        EXPECT_FALSE(run.jobs.EncodeFiles({dir / name}, 0));
        ASSERT_EQ(run.host.errors.size(), 1u);
        EXPECT_NE(run.host.errors[0].find("can't be stated in a begin line as it stands"),
                  std::string::npos)
            << run.host.errors[0];
        EXPECT_TRUE(run.log.lines.empty());
        EXPECT_FALSE(testing::Exists(dir / (std::string(name) + ".uue")));
    }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(FileJobs, OutputsTakeTheBeginLinesPermissionBitsLessTheUmask) {
    struct Row {
        const char* mode;
        unsigned bits;  // before the umask
    };
    for (const Row& row : {Row{"600", 0600}, Row{"755", 0755}, Row{"4755", 0755}, Row{"7777", 0777},
                           Row{"0444", 0444}}) {
        TempDir dir;
        WriteFile(dir / "in.uue", ReferenceText("out.bin", "abc", "\n", row.mode));
        Jobs run;
        EXPECT_TRUE(run.jobs.DecodeFiles({dir / "in.uue"})) << row.mode;
        struct stat st {};
        ASSERT_EQ(0, ::stat((dir / "out.bin").c_str(), &st)) << row.mode;
        // Never set-ID or sticky bits, never more open than the user's umask allows.
        EXPECT_EQ(row.bits & ~CurrentUmask(), st.st_mode & 07777u) << row.mode;
    }
    // A mode that is not octal digits makes no begin line at all.
    TempDir dir;
    WriteFile(dir / "in.uue", ReferenceText("out.bin", "abc", "\n", "64a"));
    Jobs run;
    EXPECT_FALSE(run.jobs.DecodeFiles({dir / "in.uue"}));
    EXPECT_EQ((std::vector<std::string>{"in.uue"}), dir.List());
}

TEST(FileJobs, EncodeStatesTheSourcesOwnPermissionBits) {
    for (const unsigned bits : {0600u, 0644u, 0755u, 04750u}) {
        TempDir dir;
        WriteFile(dir / "id_rsa", "secret");
        ASSERT_EQ(0, ::chmod((dir / "id_rsa").c_str(), bits));
        Jobs run;
        EXPECT_TRUE(run.jobs.EncodeFiles({dir / "id_rsa"}, 0));
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", bits & 0777);
        EXPECT_EQ(ReferenceText("id_rsa", "secret", "\n", mode), ReadFile(dir / "id_rsa.uue"));
    }
}

TEST(FileJobs, AnIncompleteOutputNeverReplacesAFile) {
    TempDir dir;
    WriteFile(dir / "report.pdf", "the user's own report");
    WriteFile(dir / "report.pdf.incomplete", "taken too");
    const std::string text = ReferenceText("report.pdf", std::string(200, 'x'));
    WriteFile(dir / "cut.uue", text.substr(0, text.size() - 10));  // no end line
    Jobs run;
    EXPECT_FALSE(run.jobs.DecodeFiles({dir / "cut.uue"}));
    EXPECT_EQ("the user's own report", ReadFile(dir / "report.pdf"));
    EXPECT_EQ("taken too", ReadFile(dir / "report.pdf.incomplete"));
    EXPECT_EQ(std::string(180, 'x'), ReadFile(dir / "report.pdf.incomplete.1"));
    EXPECT_EQ(run.log.lines,
              (std::vector<std::string>{
                  "Decoding " + (dir / "cut.uue"), "Created file :report.pdf.incomplete.1",
                  "Warning : the text ended before its end line; report.pdf.incomplete.1 is "
                  "incomplete; the existing report.pdf was left as it is."}));
}

}  // namespace
}  // namespace tavrel
