// A private X server (Xvfb) for the desktop tests, the real tavrel on it, and xdotool to
// drive it with keys as a user would.
#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <thread>

class XSession {
  public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts Xvfb with one 1024x768 screen on a display it picks itself. False when it can't.
    bool Start();
    const QString& Display() const { return m_display; }

    // Starts a window manager (openbox) that puts a frame around each window and reports its
    // size. Empty once it has taken the screen; otherwise what went wrong, with what it said.
    QString StartWindowManager();

    // Starts the application under test with `arguments`, `working_dir` as its current folder
    // and `config_home` as its settings folder.
    bool StartApp(const QString& program, const QString& working_dir, const QString& config_home,
                  const QStringList& arguments = {});
    QProcess& App() { return m_app; }

    // Runs xdotool with `args`; its standard output, or nothing when it failed.
    std::optional<QString> Xdotool(const QStringList& args);
    // Presses keys ("alt+f", "Return", ...) one after the other on the focused window.
    bool Keys(const QStringList& keys);
    // Types `text` into the focused window.
    bool Type(const QString& text);

    // The id of the visible window titled exactly `title`, once it is there.
    std::optional<QString> WaitForWindow(
        const QString& title, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whether no visible window is titled `title` any more, within the limit.
    bool WaitForNoWindow(const QString& title,
                         std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Where the window's outer frame stands on the screen: the window itself, widened by the
    // frame's extents that the window manager reports (`frame`: none without one).
    struct Placement {
        QRect outer;
        QMargins frame;
    };
    std::optional<Placement> Place(const QString& window_id);

    // Asks the window to close as a window manager does for its close box or Alt+F4: the
    // WM_DELETE_WINDOW message of the window's protocols.
    bool AskToClose(const QString& window_id);

    // The number of dark pixels in the upper three quarters of the window (where the log is).
    std::optional<long> Ink(const QString& window_id);

  private:
    QProcessEnvironment Environment() const;

    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_app;
    QString m_display;
};

// Polls `condition` every 50 ms until it holds or `limit` passes.
template <class Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
