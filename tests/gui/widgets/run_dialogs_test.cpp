/*
 * Drives the decode and encode run dialogs end to end on real files in a temporary folder. Each
 * test builds uuencoded text with the codec's own line encoder, opens it through the platform file
 * layer and runs the dialog modally. A QTimer queued before DoModal acts as the user from inside
 * the events the progress panel pumps. The decode tests check the output, the run's messages and
 * that the panel stays up until the dialog is destroyed. The encode test checks that its panel is
 * already gone once DoModal returns.
 */
#include "runs/qt/run_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "codec/uu_format.h"
#include "platform/file.h"
#include "progress/progress_panel.h"

namespace {

constexpr std::size_t kBodyLines = 40;

std::string SampleBytes() {
    // 40 full blocks, so every body line the encoder writes is a full one.
    std::string bytes(kBodyLines * tavrel::kBlockBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) % 256);
    return bytes;
}

std::string Uuencode(const std::string& name, const std::string& bytes) {
    std::string text = "begin 644 " + name + "\n";
    char line[tavrel::kBodyLineBytes];
    for (std::size_t at = 0; at < bytes.size(); at += tavrel::kBlockBytes) {
        // n falls below kBlockBytes only for a final short block, and SampleBytes never leaves
        // one.
        const std::size_t n = std::min(tavrel::kBlockBytes, bytes.size() - at);
        // EncodeBodyLine fills the stack buffer and returns how many characters it wrote, so only
        // those are appended.
        text.append(line, tavrel::EncodeBodyLine(
                              reinterpret_cast<const unsigned char*>(bytes.data()) + at, n, line));
    }
    return text + std::string(tavrel::kEndLines);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, which then fails the comparisons that
    // follow.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
    }
    tavrel::platform::File Open(const std::string& path) {
        tavrel::platform::File file;
        // A false return from OpenRead counts as a successful open here; the file is returned even
        // if this expectation fails.
        EXPECT_FALSE(tavrel::platform::File::OpenRead(path, file));
        return file;
    }

    QTemporaryDir dir;
    std::string folder;
};

TEST_F(RunDialogs, DecodeRunsToTheEndAndLeavesThePanelUp) {
    const std::string bytes = SampleBytes();
    const std::string text_path = folder + "/sample.uue";
    WriteFile(text_path, Uuencode("sample.bin", bytes));
    auto input = Open(text_path);

    // Held by unique_ptr so the test can destroy the dialog and watch its panel go with it.
    auto host = std::make_unique<CDecodeRunDialog>(
        input, input.Size(), folder, std::vector<tavrel::platform::FileIdentity>{}, nullptr);
    EXPECT_EQ(host->DoModal(), QDialog::Accepted);
    EXPECT_EQ(host->Run().m_message, "Created file :sample.bin");
    EXPECT_TRUE(host->Run().m_warning.empty());
    EXPECT_EQ(ReadFile(folder + "/sample.bin"), bytes);

    // QPointer turns null when the panel is deleted, which the last check relies on.
    QPointer<CProgressPanel> panel = &host->Panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Decoding");
    EXPECT_EQ(panel->findChild<QLabel*>("percentLabel")->text(), "100%");
    host.reset();
    EXPECT_TRUE(panel.isNull());
}

TEST_F(RunDialogs, DecodeTakesCancelFromThePanel) {
    const std::string bytes = SampleBytes();
    const std::string text_path = folder + "/sample.uue";
    WriteFile(text_path, Uuencode("sample.bin", bytes));
    auto input = Open(text_path);

    tavrel::RunOptions options;
    // One line per chunk gives a progress step for each line, so the press lands partway through
    // the 40 body lines.
    options.chunk_lines = 1;
    CDecodeRunDialog host(input, input.Size(), folder, {}, nullptr, options);
    CProgressPanel& panel = host.Panel();
    // With a zero pump interval the panel's event pumping is not held back by time, so the
    // zero-delay timer gets its turns during the run.
    panel.SetPumpInterval(std::chrono::milliseconds(0));

    // Pressed as a user would, from the event loop that the panel pumps, once the begin line
    // and a few body lines are through.
    const std::int64_t press_at = 6;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        // Ticks before position 6 do nothing, and the timer keeps polling.
        if (panel.Position() < press_at) return;
        presser.stop();
        QTest::mouseClick(panel.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    });
    presser.start(0);
    host.DoModal();

    const tavrel::DecodeRun& run = host.Run();
    EXPECT_TRUE(run.m_cancelled);
    // A cancelled decode ends with status 1 but still reports the file it created.
    EXPECT_EQ(run.m_status, 1);
    EXPECT_EQ(run.m_message, "Created file :sample.bin");
    // rfind from index 0 can only match at the start, so this checks the warning begins with the
    // prefix.
    EXPECT_EQ(run.m_warning.rfind("Warning : ", 0), 0u) << run.m_warning;
    const std::string partial = ReadFile(folder + "/sample.bin");
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), bytes.size());
    // Whatever was written before the cancel must be an exact prefix of the source bytes.
    EXPECT_EQ(partial, bytes.substr(0, partial.size()));
    // The run may take at most one more step after the press before it sees the cancel.
    EXPECT_LE(panel.Position(), press_at + 1);
}

struct LogLines : tavrel::LogSink {
    void AddLogLine(std::string line) override { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

TEST_F(RunDialogs, EncodeRunsAndTakesItsPanelAway) {
    const std::string source = folder + "/photo.jpg";
    WriteFile(source, SampleBytes());
    auto input = Open(source);
    LogLines log;

    CEncodeRunDialog host(input, input.Size(), 0, source, log, folder, {}, nullptr);
    // The first query of the run pumps events, so this sees the panel while the run works.
    QPointer<CProgressPanel> seen;
    QString caption;
    // Fires from the events the run pumps, while the encoding panel is still visible.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<CProgressPanel*>(w); panel && panel->isVisible()) {
                seen = panel;
                caption = panel->windowTitle();
            }
        }
    });
    EXPECT_EQ(host.DoModal(), QDialog::Accepted);
    EXPECT_EQ(caption, "Encoding");
    // Unlike decoding, the encode panel has already been deleted when DoModal returns.
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(log.lines, std::vector<std::string>{"Created file : photo.uue"});
    // The output is named after the source's base name with .uue, and its begin line carries the
    // source's own name.
    EXPECT_EQ(ReadFile(folder + "/photo.uue"), Uuencode("photo.jpg", SampleBytes()));
}

}  // namespace
