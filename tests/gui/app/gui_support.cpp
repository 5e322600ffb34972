/*
 * Runs Tavrel's own encode and decode outside the GUI to make or check files, lists a folder's
 * entries, and keeps per-user settings in a temporary folder shared by the whole test program. The
 * settings helpers open the native "Tavrel"/"Tavrel" store, so UseTemporarySettings must run
 * before them for them to reach the temporary folder. OnNextModal and OnNextPopup poll from a
 * repeating timer, so they must be called before the code that opens the window and blocks in its
 * event loop.
 */
#include "gui_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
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

namespace gui_support {

using tavrel::testing::VectorLog;

namespace {
QTemporaryDir& SettingsFolder() {
    // A function-local static is made on first use and removed when the program ends, so every
    // call returns the same folder.
    static QTemporaryDir folder;
    return folder;
}
}  // namespace

std::vector<std::string> EncodeWithTavrel(const std::string& source, const std::string& folder,
                                          int part_size_kb) {
    tavrel::platform::File input = tavrel::testing::OpenForReading(source);
    VectorLog log;
    tavrel::NoProgress progress;
    tavrel::EncodeRun run(input, input.Size(), part_size_kb, source, log, progress, folder);
    const tavrel::RunResult& result = run.RunEncode();
    // A failed run marks the test failed without stopping it, and the paths created so far are
    // still returned.
    EXPECT_FALSE(result.error) << tavrel::testing::ErrorText(result);
    return result.created;
}

std::string DecodeWithTavrel(const std::string& path, const std::string& folder) {
    tavrel::platform::File input = tavrel::testing::OpenForReading(path);
    tavrel::NoProgress progress;
    VectorLog log;
    tavrel::DecodeRun run(input, input.Size(), folder, log, progress);
    run.RunDecode();
    // The message is returned whether or not the run succeeded, so callers judge the outcome by
    // its text.
    return run.m_message;
}

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    // The walk is not recursive, and a missing folder makes the iterator throw; the set returns
    // the names sorted.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void UseTemporarySettings() {
    // Both formats are redirected, and the new path applies to QSettings objects made after this
    // call.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsFolder().path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, SettingsFolder().path());
}

void ClearSettings() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel");
    settings.clear();
    // Sync writes the emptied store at once, so a later QSettings sees no keys.
    settings.sync();
}

std::optional<QString> StoredSetting(const char* name) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel", "Tavrel");
    // For example, "DEF_ENCODE" is looked up as "Defaults/DEF_ENCODE".
    const QString key = QStringLiteral("Defaults/") + QLatin1String(name);
    if (!settings.contains(key)) return std::nullopt;
    return settings.value(key).toString();
}

bool Eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

namespace {
// Calls `act` with what `find` finds once it finds something, from within the event loop.
void OnNextWindow(QWidget* (*find)(), const char* what, std::function<void(QWidget*)> act) {
    // The timer is parented to the application so it outlives this call; every 5 ms it fires
    // inside whatever event loop is running, including the loop of a modal window's exec.
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, find, what, act = std::move(act)] {
        QWidget* window = find();
        const bool late = clock->elapsed() > 5000;
        // Polling goes on while nothing is found and no more than 5000 ms have passed.
        if (!window && !late) return;
        timer->stop();
        // The timer is inside its own slot here, so it is deleted later rather than at once; the
        // clock is not a QObject and is deleted directly.
        timer->deleteLater();
        delete clock;
        if (window) {
            act(window);
        } else {
            // Records a failure without ending the test, so the code blocked behind the missing
            // window still runs.
            ADD_FAILURE() << "no " << what << " came up";
        }
    });
    timer->start();
}
}  // namespace

void OnNextModal(std::function<void(QWidget*)> act) {
    OnNextWindow(&QApplication::activeModalWidget, "modal window", std::move(act));
}

void OnNextPopup(std::function<void(QWidget*)> act) {
    OnNextWindow(&QApplication::activePopupWidget, "popup", std::move(act));
}

}  // namespace gui_support
