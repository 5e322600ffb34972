/*
 * Implements the shared test helpers: file reading and writing, a byte pattern, encode and decode
 * runs through Tavrel's own code that collect their results, temporary settings, and polling
 * helpers built on the Qt event loop. UseTemporarySettings points QSettings at one static
 * temporary folder kept for the whole process, and ClearSettings and StoredSetting then open the
 * same Tavrel/Tavrel user-scope store. OnNextModal and Eventually depend on events being
 * processed, so they only make progress inside an event loop or a wait.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file.h"
#include "runs/decode_run.h"
#include "runs/encode_run.h"
#include "runs/log_sink.h"
#include "runs/progress.h"

namespace test_support {

namespace {
// Collects the run's log lines in memory; the encode helper only checks the run's error text, not
// these lines.
class VectorLog final : public tavrel::LogSink {
  public:
    void AddLogLine(std::string line) override { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

QTemporaryDir& SettingsFolder() {
    // A function-local static is created on first use and kept until the process exits, so every
    // call sees the same folder.
    static QTemporaryDir folder;
    return folder;
}
}  // namespace

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream truncates any existing file and is closed at the end of the statement,
    // so the bytes are on disk when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string SampleBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // 131 is odd, so any 256 consecutive indices give every byte value once; for example i = 0, 1,
    // 2 give 7, 138 and 13 (269 mod 256).
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
    return bytes;
}

std::vector<std::string> EncodeWithTavrel(const std::string& source, const std::string& folder,
                                          int part_size_kb) {
    tavrel::platform::File input;
    // The test fails when OpenRead returns true; the run still goes ahead on the file object.
    EXPECT_FALSE(tavrel::platform::File::OpenRead(source, input));
    VectorLog log;
    tavrel::NoProgress progress;
    tavrel::EncodeRun run(input, input.Size(), part_size_kb, source, log, progress, folder);
    run.RunEncode();
    // An error is reported as a test failure, but whatever files were created are still returned.
    EXPECT_TRUE(run.m_errorText.empty()) << run.m_errorText;
    return run.m_created;
}

std::string DecodeWithTavrel(const std::string& path, const std::string& folder) {
    tavrel::platform::File input;
    EXPECT_FALSE(tavrel::platform::File::OpenRead(path, input));
    tavrel::NoProgress progress;
    tavrel::DecodeRun run(input, input.Size(), folder, progress);
    run.RunDecode();
    return run.m_message;
}

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    // Lists the entries directly inside the folder, not those in subfolders; the set keeps the
    // names sorted.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// m_dir is declared before m_path, so the temporary folder already exists when its path is copied.
TempFolder::TempFolder() : m_path(m_dir.path().toStdString()) {}

void UseTemporarySettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsFolder().path());
    // Both formats are redirected so that no QSettings opened by the code under test reaches the
    // user's own store.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, SettingsFolder().path());
}

void ClearSettings() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel");
    settings.clear();
    // sync writes the cleared store out at once, so the next QSettings opened on it sees it empty.
    settings.sync();
}

std::optional<QString> StoredSetting(const char* name) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel");
    // The setting lives under the Defaults group, for example "Defaults/DEF_ENCODE".
    const QString key = QStringLiteral("Defaults/") + QLatin1String(name);
    if (!settings.contains(key)) return std::nullopt;
    return settings.value(key).toString();
}

bool Eventually(const std::function<bool()>& condition) {
    // qWaitFor keeps processing events while it waits, so the condition can come true through
    // queued work.
    return QTest::qWaitFor(condition, 5000);
}

void OnNextModal(std::function<void(QWidget*)> act) {
    // The timer is parented to the application so it outlives this call. It has to be started
    // before the blocking call, because its timeouts are delivered inside that call's modal event
    // loop.
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        // A timer tick with no modal window is ignored until 5000 ms have passed since the start.
        const bool late = clock->elapsed() > 5000;
        if (!modal && !late) return;
        // Stopped before act runs, so act is called at most once even if it spins further event
        // loops.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (modal) {
            act(modal);
        } else {
            // The failure is added to the running test without aborting it.
            ADD_FAILURE() << "no modal window came up";
        }
    });
    timer->start();
}

}  // namespace test_support
