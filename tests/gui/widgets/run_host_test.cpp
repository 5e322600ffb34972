// The window's host of the file jobs: a panel for each run, up while the run works and gone
// once its lines are logged, Cancel taken from it, and failures shown after it is gone.
#include "commands/run_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "codec/uu_format.h"
#include "progress/progress_panel.h"
#include "runs/file_jobs.h"
#include "test_support.h"

namespace {

using tavrel::testing::ReadFile;
using tavrel::testing::WriteFile;

// 40 full blocks of sample data, the same size for every test here.
constexpr std::size_t kBodyLines = 40;

// What the panel of one run showed when the job let go of it.
struct PanelSeen {
    QString caption;
    QString percent;
    bool visible = false;
    // Stays -1 only if the panel was never read.
    std::int64_t position = -1;
};

// The host under test, with a look at each panel just before the job drops it.
class WatchedHost final : public tavrel::JobHost {
  public:
    explicit WatchedHost(CRunHost& host) : m_host(host) {}

    // Wraps the host's progress in a Watch; CurrentPanel is read straight after StartRun, so it is
    // the panel that this run put up.
    std::unique_ptr<tavrel::Progress> StartRun(tavrel::RunKind kind,
                                               std::uint64_t input_bytes) override {
        std::unique_ptr<tavrel::Progress> progress = m_host.StartRun(kind, input_bytes);
        return std::make_unique<Watch>(std::move(progress), m_host.CurrentPanel(), seen);
    }
    void ShowError(const tavrel::RunError& error) override { m_host.ShowError(error); }

    std::vector<PanelSeen> seen;

  private:
    class Watch final : public tavrel::Progress {
      public:
        Watch(std::unique_ptr<tavrel::Progress> progress, CProgressPanel* panel,
              std::vector<PanelSeen>& seen)
            : m_progress(std::move(progress)), m_panel(panel), m_seen(seen) {}
        // The destructor body runs before m_progress is destroyed, so the panel is read while the
        // inner progress still holds it up.
        ~Watch() override {
            m_seen.push_back({m_panel->windowTitle(),
                              m_panel->findChild<QLabel*>("percentLabel")->text(),
                              m_panel->isVisible(), m_panel->Position()});
        }
        // Every call is forwarded unchanged, so the run sees exactly the host's own progress.
        void SetRange(std::int64_t lower, std::int64_t upper) override {
            m_progress->SetRange(lower, upper);
        }
        void StepIt(std::int64_t steps) override { m_progress->StepIt(steps); }
        void SetPos(std::int64_t position) override { m_progress->SetPos(position); }
        bool IsCancelRequested() override { return m_progress->IsCancelRequested(); }

      private:
        std::unique_ptr<tavrel::Progress> m_progress;
        CProgressPanel* m_panel;
        // Refers to WatchedHost::seen, which outlives every Watch the host hands out.
        std::vector<PanelSeen>& m_seen;
    };

    CRunHost& m_host;
};

class RunHost : public ::testing::Test {
  protected:
    // The message callback also records which panel was up at that moment, so a test can check
    // that failures are shown only after the panel is gone.
    RunHost()
        : host(nullptr,
               [this](const std::string& text) {
                   messages.push_back(text);
                   // QPointer nulls itself if that panel is deleted later.
                   panel_at_message = host.CurrentPanel();
               }),
          watched(host),
          jobs(log, watched) {}

    tavrel::testing::TempDir dir;
    tavrel::testing::VectorLog log;
    std::vector<std::string> messages;
    QPointer<CProgressPanel> panel_at_message;
    // Declared after messages and panel_at_message and before watched and jobs, since members are
    // built in declaration order and watched takes host by reference.
    CRunHost host;
    WatchedHost watched;
    tavrel::FileJobs jobs;
    const std::string bytes = tavrel::testing::SampleBytes(kBodyLines * tavrel::kBlockBytes);
};

TEST_F(RunHost, DecodeShowsAPanelThatGoesOnceTheRunIsLogged) {
    const std::string text_path = dir / "sample.uue";
    WriteFile(text_path, tavrel::testing::ReferenceText("sample.bin", bytes));

    // A finished decode returns true; the cancelled and failed runs below return false.
    EXPECT_TRUE(jobs.DecodeFiles({text_path}));
    ASSERT_EQ(watched.seen.size(), 1u);
    EXPECT_EQ(watched.seen[0].caption, "Decoding");
    EXPECT_TRUE(watched.seen[0].visible);
    EXPECT_EQ(watched.seen[0].percent, "100%");
    // Once the job is done the host holds no panel.
    EXPECT_EQ(host.CurrentPanel(), nullptr);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Decoding " + text_path, "Created file :sample.bin"}));
    EXPECT_EQ(ReadFile(dir / "sample.bin"), bytes);
}

TEST_F(RunHost, EncodeShowsAPanelThatGoesOnceTheRunIsLogged) {
    const std::string source = dir / "photo.jpg";
    WriteFile(source, bytes);

    // The second argument is passed as 0, the same value the dialog test hands CEncodeRunDialog.
    EXPECT_TRUE(jobs.EncodeFiles({source}, 0));
    ASSERT_EQ(watched.seen.size(), 1u);
    EXPECT_EQ(watched.seen[0].caption, "Encoding");
    EXPECT_TRUE(watched.seen[0].visible);
    EXPECT_EQ(host.CurrentPanel(), nullptr);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Encoding " + source, "Created file : photo.uue"}));
    EXPECT_EQ(ReadFile(dir / "photo.uue"), tavrel::testing::ReferenceText("photo.jpg", bytes));
}

TEST_F(RunHost, DecodeTakesCancelFromThePanel) {
    const std::string text_path = dir / "sample.uue";
    WriteFile(text_path, tavrel::testing::ReferenceText("sample.bin", bytes));
    tavrel::RunOptions options;
    options.chunk_lines = 1;
    // One line per chunk, so the press at position 6 lands long before the 40 body lines are
    // through.
    jobs.Options().run = options;

    // Pressed as a user would, from the event loop that the panel pumps, once the begin line
    // and a few body lines are through.
    const std::int64_t press_at = 6;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        // A panel exists only while a run works, so ticks before it comes up do nothing.
        CProgressPanel* panel = host.CurrentPanel();
        if (!panel) return;
        // Set on each tick because each run gets a fresh panel; zero keeps its pumping from being
        // held back by time.
        panel->SetPumpInterval(std::chrono::milliseconds(0));
        if (panel->Position() < press_at) return;
        presser.stop();
        QTest::mouseClick(panel->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    });
    presser.start(0);
    EXPECT_FALSE(jobs.DecodeFiles({text_path}));

    // The "Decoding" line, the created file, then the warning about the cut-short run.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[1], "Created file :sample.bin");
    EXPECT_EQ(log.lines[2].rfind("Warning : ", 0), 0u) << log.lines[2];
    const std::string partial = ReadFile(dir / "sample.bin");
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), bytes.size());
    EXPECT_EQ(partial, bytes.substr(0, partial.size()));
    ASSERT_EQ(watched.seen.size(), 1u);
    EXPECT_LE(watched.seen[0].position, press_at + 1);
    // A cancel is logged as a warning and puts up no message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(RunHost, AFailureIsShownOnceThePanelIsGone) {
    const std::string text_path = dir / "sample.uue";
    WriteFile(text_path, tavrel::testing::ReferenceText("sample.bin", bytes));
    // A folder in the output's place makes opening the output fail.
    ASSERT_EQ(0, ::mkdir((dir / "sample.bin").c_str(), 0755));

    EXPECT_FALSE(jobs.DecodeFiles({text_path}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "File could not be opened " + (dir / "sample.bin") + ": is a folder");
    // Null means the run's panel was deleted before the message was shown.
    EXPECT_TRUE(panel_at_message.isNull());
    // The failed run logs nothing after its first line.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Decoding " + text_path});
}

}  // namespace

namespace {

// A panel of the command's own work between runs (Decode All's survey) is stopped as a run's
// is: a stop asked for while it is up reaches it, and one asked for before it comes up holds.
TEST(RunHostPanel, AStopReachesAPanelBetweenRuns) {
    // No parent and a callback that drops messages; only the panel and the stop are checked.
    CRunHost host(nullptr, [](const std::string&) {});
    {
        const std::unique_ptr<CProgressPanel> panel = host.StartPanel("Looking through");
        EXPECT_EQ(panel->windowTitle(), "Looking through");
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(host.CurrentPanel(), panel.get());
        EXPECT_FALSE(panel->IsCancelRequested());
        // The stop reaches the panel that is already up.
        host.RequestStop();
        EXPECT_TRUE(panel->IsCancelRequested());
    }
    // The panel left its scope and was deleted, and the host no longer points at it.
    EXPECT_EQ(host.CurrentPanel(), nullptr);
    const std::unique_ptr<CProgressPanel> later = host.StartPanel("Looking through");
    // A stop asked for earlier holds for a panel started later, until ClearStop.
    EXPECT_TRUE(later->IsCancelRequested());
    host.ClearStop();
    const std::unique_ptr<CProgressPanel> after_clear = host.StartPanel("Looking through");
    // After ClearStop a new panel starts with no cancel asked for.
    EXPECT_FALSE(after_clear->IsCancelRequested());
}

}  // namespace
