// Decode All from the File menu: what to look through, the survey under its panel, the Decode
// All dialog driven through its real widgets, and the decode of the sets checked there.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "progress/progress_panel.h"
#include "runs/encode_run.h"
#include "runs/run_options.h"
#include "runs/texts.h"

namespace {

using gui_support::Listing;
using gui_support::ReadFile;
using gui_support::WriteFile;

// The parts of `source` in `form`, of `part_size_kb` each, written into `folder`.
std::vector<std::string> EncodeParts(const std::string& source, const std::string& folder,
                                     int part_size_kb, tavrel::EncodeForm form) {
    tavrel::platform::File input = tavrel::testing::OpenForReading(source);
    tavrel::testing::VectorLog log;
    tavrel::NoProgress progress;
    tavrel::EncodeRun run(input, input.Size(), part_size_kb, source, log, progress, folder);
    run.SetForm(form);
    const tavrel::RunResult& result = run.RunEncode();
    EXPECT_FALSE(result.error) << tavrel::testing::ErrorText(result);
    return result.created;
}

QTreeWidget* SetList(QDialog& dialog) {
    auto* list = dialog.findChild<QTreeWidget*>("setList");
    EXPECT_NE(list, nullptr);
    return list;
}

QPushButton* Button(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

// The rows of the dialog's list: file, state, checked.
struct Row {
    std::string file;
    std::string state;
    bool checked;
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& row, std::ostream* os) {
    *os << "{" << row.file << ", " << row.state << ", " << row.checked << "}";
}

std::vector<Row> Rows(QDialog& dialog) {
    std::vector<Row> rows;
    const QTreeWidget* list = SetList(dialog);
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.push_back(Row{item->text(0).toStdString(), item->text(1).toStdString(),
                           item->checkState(0) == Qt::Checked});
    }
    return rows;
}

// Toggles the check box of the row naming `file`, from the keyboard, as a user would.
void Toggle(QDialog& dialog, const std::string& file) {
    QTreeWidget* list = SetList(dialog);
    const QList<QTreeWidgetItem*> found =
        list->findItems(QString::fromStdString(file), Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1) << file;
    list->setFocus();
    list->setCurrentItem(found.front());
    QTest::keyClick(list, Qt::Key_Space);
}

// A picture of the dialog for a developer who asks for one (TAVREL_GRAB_DIR).
void Grab(QWidget& widget, const char* name) {
    if (const QString dir = qEnvironmentVariable("TAVREL_GRAB_DIR"); !dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

// A folder of two sets: photo.jpg in three classic parts (photo01.uue ...), complete, and
// notes.txt in three yEnc parts of which the second is missing; and a letter that holds
// nothing to decode.
class DecodeAll : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        photo = gui_support::SampleBytes(2000);
        notes = tavrel::testing::RandomBytes(2500, 7);
        WriteFile(source / "photo.jpg", photo);
        WriteFile(source / "notes.txt", notes);
        ASSERT_EQ(EncodeParts(source / "photo.jpg", folder.path(), 1, tavrel::EncodeForm::kUuencode)
                      .size(),
                  3u);
        ASSERT_EQ(
            EncodeParts(source / "notes.txt", folder.path(), 1, tavrel::EncodeForm::kYenc).size(),
            3u);
        std::filesystem::remove(folder / "notes02.yenc");
        WriteFile(folder / "letter.txt", "Dear Anna,\nthe photos follow.\n");
        before = Listing(folder.path());
    }

    // Decode All on the folder, the dialog answered by `script`.
    void Run(std::function<void(QDialog&)> script) {
        dialogs.lookThrough.push_back(LookThrough::kFolder);
        dialogs.choices.push_back({folder.path()});
        dialogs.chooseSets = std::move(script);
        Pick("decodeAllAction");
    }

    std::set<std::string> With(std::initializer_list<std::string> added) {
        std::set<std::string> names = before;
        names.insert(added);
        return names;
    }

    // The warnings of the log, from its line `from` on.
    std::vector<std::string> Warnings(std::size_t from = 0) const {
        std::vector<std::string> warnings;
        const std::vector<std::string> log = Log();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].rfind(tavrel::texts::kWarning, 0) == 0) warnings.push_back(log[i]);
        return warnings;
    }

    gui_support::TempDir source;
    std::string photo, notes;
    std::set<std::string> before;
};

TEST_F(DecodeAll, ListsTheSetsAndDecodesTheCompleteOneExactly) {
    std::vector<Row> shown;
    bool ok_enabled = false;
    Run([&](QDialog& dialog) {
        Grab(dialog, "decode_all_dialog");
        shown = Rows(dialog);
        ok_enabled = Button(dialog, "okButton")->isEnabled();
        QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(shown, (std::vector<Row>{
                         {"notes.txt", "incomplete, parts 1, 3 of 3 (missing 2)", false},
                         {"photo.jpg", "complete, 3 parts", true},
                     }));
    EXPECT_TRUE(ok_enabled);
    EXPECT_EQ(ReadFile(folder / "photo.jpg"), photo);
    EXPECT_EQ(Listing(folder.path()), With({"photo.jpg"}));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.choosersShown.at(0).folder, true);
    Grab(Frame(), "decode_all_window");
}

// The incomplete set checked as well: without "Keep incomplete files" it gives no file but a
// warning naming it and its missing part; with it, what its parts give is kept, said to be
// incomplete.
TEST_F(DecodeAll, AnIncompleteSetCheckedIsWarnedOfAndKeptOnlyWhenAskedTo) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        const std::size_t from = Log().size();
        std::filesystem::remove(folder / "photo.jpg");
        Run([&](QDialog& dialog) {
            Toggle(dialog, "notes.txt");
            if (keep)
                QTest::keyClick(dialog.findChild<QCheckBox*>("keepIncompleteCheck"), Qt::Key_Space);
            QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
        });
        EXPECT_EQ(ReadFile(folder / "photo.jpg"), photo);
        const std::vector<std::string> warnings = Warnings(from);
        const std::string told = std::string(tavrel::texts::kWarning) +
                                 "notes.txt: part 2 of 3 missing; it was " +
                                 (keep ? "kept as incomplete." : "not created.");
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), told), warnings.end())
            << ::testing::PrintToString(warnings);
        if (keep) {
            // The bytes of the parts before the gap.
            EXPECT_EQ(Listing(folder.path()), With({"photo.jpg", "notes.txt"}));
            const std::string kept = ReadFile(folder / "notes.txt");
            EXPECT_LT(kept.size(), notes.size());
            EXPECT_EQ(kept, notes.substr(0, kept.size()));
            std::filesystem::remove(folder / "notes.txt");
        } else {
            EXPECT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
            EXPECT_EQ(Listing(folder.path()), With({"photo.jpg"}));
        }
    }
}

TEST_F(DecodeAll, AnUncheckedSetIsNotDecodedAndNothingCheckedDisablesOk) {
    bool ok_with_none = true;
    Run([&](QDialog& dialog) {
        Toggle(dialog, "photo.jpg");
        ok_with_none = Button(dialog, "okButton")->isEnabled();
        Toggle(dialog, "notes.txt");
        QTest::keyClick(dialog.findChild<QCheckBox*>("keepIncompleteCheck"), Qt::Key_Space);
        QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
    });
    EXPECT_FALSE(ok_with_none);
    EXPECT_EQ(Listing(folder.path()), With({"notes.txt"}));
}

// A second part 1 of notes.txt with other bytes: the set is marked, and what disagreed, naming
// both files, stands under the list while the set is selected (it is at first) and in its
// tooltip.
TEST_F(DecodeAll, ASetWhosePartsDisagreeShowsItsWarnings) {
    std::string resent = ReadFile(folder / "notes01.yenc");
    const std::size_t data = resent.find('\n', resent.find("=ypart")) + 1;
    resent[data + 10] = resent[data + 10] == 'x' ? 'y' : 'x';
    WriteFile(folder / "notes01 resent.yenc", resent);
    QString details, tip;
    bool marked = false, photo_marked = true;
    Run([&](QDialog& dialog) {
        QTreeWidget* list = SetList(dialog);
        const QTreeWidgetItem* notes_row = list->findItems("notes.txt", Qt::MatchExactly).value(0);
        const QTreeWidgetItem* photo_row = list->findItems("photo.jpg", Qt::MatchExactly).value(0);
        ASSERT_TRUE(notes_row && photo_row);
        EXPECT_EQ(list->currentItem(), notes_row);
        marked = !notes_row->icon(1).isNull();
        photo_marked = !photo_row->icon(1).isNull();
        tip = notes_row->toolTip(1);
        details = dialog.findChild<QLabel*>("detailsLabel")->text();
        Grab(dialog, "decode_all_dialog_warned");
    });
    EXPECT_TRUE(marked);
    EXPECT_FALSE(photo_marked);
    EXPECT_TRUE(tip.contains("notes01.yenc") && tip.contains("notes01 resent.yenc"))
        << tip.toStdString();
    EXPECT_TRUE(details.startsWith(tip)) << details.toStdString();
    EXPECT_EQ(Listing(folder.path()), With({"notes01 resent.yenc"}));
}

// A mailbox chosen as a file, its messages the parts of photo.jpg out of order, each numbered
// by its Subject: the set joins in the order of the numbers, and the line under the list names
// the messages in that order.
TEST_F(DecodeAll, AMailboxOfPartsOutOfOrderJoinsByTheirNumbers) {
    std::string mailbox;
    for (const int number : {2, 3, 1}) {
        mailbox +=
            "From anna@example.org Fri Dec 18 02:00:00 2026\nFrom: anna@example.org\n"
            "Subject: photo.jpg (" +
            std::to_string(number) + "/3)\n\n" +
            ReadFile(folder / ("photo0" + std::to_string(number) + ".uue")) + "\n";
    }
    gui_support::TempDir mail;
    WriteFile(mail / "posts.mbox", mailbox);
    dialogs.lookThrough.push_back(LookThrough::kFiles);
    dialogs.choices.push_back({mail / "posts.mbox"});
    std::vector<Row> shown;
    QString details;
    dialogs.chooseSets = [&](QDialog& dialog) {
        shown = Rows(dialog);
        details = dialog.findChild<QLabel*>("detailsLabel")->text();
        QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
    };
    Pick("decodeAllAction");
    EXPECT_EQ(shown, (std::vector<Row>{{"photo.jpg", "complete, 3 parts", true}}));
    EXPECT_EQ(details.toStdString(),
              "From posts.mbox (message 3), posts.mbox (message 1), posts.mbox (message 2).");
    EXPECT_EQ(ReadFile(mail / "photo.jpg"), photo);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DecodeAll, CancelInTheDialogDecodesNothing) {
    Run([&](QDialog& dialog) {
        QTest::mouseClick(Button(dialog, "cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.setsShown, 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Listing(folder.path()), before);
}

TEST_F(DecodeAll, AskedWhatToLookThroughWithTheDecodeFolderToStartFrom) {
    Doc().m_decodeDir = "/srv/news";
    Pick("decodeAllAction");  // the question is cancelled: no chooser
    dialogs.lookThrough.push_back(LookThrough::kFiles);
    Pick("decodeAllAction");  // the chooser is cancelled: nothing looked at
    EXPECT_EQ(dialogs.lookThroughAsked, 2);
    ASSERT_EQ(dialogs.choosersShown.size(), 1u);
    EXPECT_EQ(dialogs.choosersShown[0].startFolder, "/srv/news");
    EXPECT_FALSE(dialogs.choosersShown[0].folder);
    EXPECT_TRUE(dialogs.choosersShown[0].multiple);
    EXPECT_EQ(dialogs.setsShown, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DecodeAll, NothingToDecodeSaysWhatWasLookedAt) {
    gui_support::TempDir letters;
    WriteFile(letters / "letter.txt", "Dear Anna,\nthe photos follow.\n");
    WriteFile(letters / "reply.txt", "Thank you.\n");
    dialogs.lookThrough.push_back(LookThrough::kFolder);
    dialogs.choices.push_back({letters.path()});
    Pick("decodeAllAction");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{
                                    letters.path() + ": nothing to decode was found in 2 files."});
    EXPECT_EQ(dialogs.setsShown, 0);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Listing(letters.path()), (std::set<std::string>{"letter.txt", "reply.txt"}));
}

// Acts once on the panel titled `caption` (by default: clicks its Cancel) when its position
// has moved from where it was first seen (at once when `at_once`), from a timer that the
// panel's own pumping runs.
class PanelWatcher {
  public:
    PanelWatcher(
        const char* caption, bool at_once,
        std::function<void(CProgressPanel*)> act = [](CProgressPanel* panel) {
            panel->findChild<QPushButton*>("cancelButton")->click();
        }) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, caption, at_once, act] {
            if (acts > 0) return;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* panel = qobject_cast<CProgressPanel*>(window);
                if (!panel || !panel->isVisible() || panel->windowTitle() != caption) continue;
                panel->SetPumpInterval(std::chrono::milliseconds(0));
                if (m_first < 0) m_first = panel->Position();
                if (!at_once && panel->Position() == m_first) continue;
                ++acts;
                act(panel);
                return;
            }
        });
        m_timer.start();
    }
    int acts = 0;

  private:
    QTimer m_timer;
    std::int64_t m_first = -1;
};

TEST_F(DecodeAll, CancelWhileLookingDecodesNothingAndAsksNothing) {
    PanelWatcher watcher(tavrel::texts::kSurveyCaption, true);
    Run([&](QDialog& dialog) { QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton); });
    EXPECT_EQ(watcher.acts, 1);
    EXPECT_EQ(dialogs.setsShown, 0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Listing(folder.path()), before);
}

// The window closed while Decode All looks: asked whether to stop, the command stops there,
// shows no dialog, decodes nothing, and the window closes.
TEST_F(DecodeAll, ClosingTheWindowWhileLookingStopsAndCloses) {
    dialogs.stopAnswers.push_back(true);
    PanelWatcher watcher(tavrel::texts::kSurveyCaption, true,
                         [this](CProgressPanel*) { Frame().close(); });
    Run([&](QDialog& dialog) { QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton); });
    EXPECT_EQ(watcher.acts, 1);
    EXPECT_EQ(dialogs.stopAsked, 1);
    EXPECT_EQ(dialogs.setsShown, 0);
    EXPECT_TRUE(gui_support::Eventually([&] { return !Frame().isVisible(); }));
    EXPECT_EQ(Listing(folder.path()), before);
}

// An input that can't be read is told in a box and logged; the rest is looked through and
// listed as ever.
TEST_F(DecodeAll, AnInputThatCannotBeReadIsToldAndTheOthersAreListed) {
    dialogs.lookThrough.push_back(LookThrough::kFiles);
    dialogs.choices.push_back({folder / "gone.mbox", folder / "photo01.uue", folder / "photo02.uue",
                               folder / "photo03.uue"});
    std::vector<Row> shown;
    dialogs.chooseSets = [&](QDialog& dialog) {
        shown = Rows(dialog);
        QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
    };
    Pick("decodeAllAction");
    const std::string told =
        "File could not be opened " + (folder / "gone.mbox") + ": No such file or directory";
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{told});
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front(), told);
    EXPECT_EQ(shown, (std::vector<Row>{{"photo.jpg", "complete, 3 parts", true}}));
    EXPECT_EQ(ReadFile(folder / "photo.jpg"), photo);
}

// One Cancel ends the decode of all the sets checked: the set under way is left incomplete
// (and said to be), and the sets after it are not begun.
TEST_F(DecodeAll, CancelDuringTheDecodeEndsEverySet) {
    const std::string big = gui_support::SampleBytes(45 * 600);
    for (const char* name : {"first.bin", "second.bin"}) {
        WriteFile(source / name, big);
        ASSERT_EQ(
            EncodeParts(source / name, folder.path(), 8, tavrel::EncodeForm::kUuencode).size(), 5u);
    }
    tavrel::RunOptions pace;
    pace.chunk_lines = 1;
    app->Commands().SetRunOptions(pace);
    PanelWatcher watcher(tavrel::texts::kDecodingCaption, false);
    std::vector<Row> shown;
    Run([&](QDialog& dialog) {
        shown = Rows(dialog);
        QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(watcher.acts, 1);
    EXPECT_EQ(shown.size(), 4u);
    std::vector<std::string> created;
    for (const std::string& line : Log()) {
        if (line.rfind(tavrel::texts::kDecodeCreated, 0) == 0)
            created.push_back(line.substr(std::strlen(tavrel::texts::kDecodeCreated)));
    }
    ASSERT_EQ(created.size(), 1u) << ::testing::PrintToString(Log());
    const std::string& made = created.front();
    EXPECT_LT(ReadFile(folder / made).size(), made == "photo.jpg" ? photo.size() : big.size());
    EXPECT_EQ(Warnings(), std::vector<std::string>{std::string(tavrel::texts::kWarning) +
                                                   tavrel::texts::kDecodingCancelled + "; " + made +
                                                   " is incomplete."});
    for (const std::string name : {"photo.jpg", "first.bin", "second.bin"}) {
        if (name != made) {
            EXPECT_FALSE(gui_support::Exists(folder / name)) << name;
        }
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
