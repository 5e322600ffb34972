/*
 * Runs a private Xvfb display with openbox and the application under test on it, and reaches into
 * that display through short-lived Xlib connections and xdotool runs. Start has to succeed first:
 * it fills m_display, which Environment passes to every child process as DISPLAY and every Xlib
 * helper opens afresh. The waits go through PollUntil, so each round of a condition opens its own
 * connection or runs its own xdotool. The destructor stops the app, then the window manager, then
 * the server.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <vector>

XSession::~XSession() {
    // The clients are stopped before the server, so they go before the display they draw on; a
    // process that ignores the polite request for 5 seconds is killed.
    for (QProcess* process : {&m_app, &m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

bool XSession::Start() {
    // -displayfd 1: Xvfb picks a free display and writes its number to standard output once
    // it accepts clients.
    m_server.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!m_server.waitForStarted(10000)) return false;
    QByteArray number;
    // Each round waits at most 50 ms for output and adds it to `number`; the loop ends at the
    // first newline, or early if Xvfb exits, instead of running the full 20 seconds.
    const bool ready = PollUntil(
        [&] {
            m_server.waitForReadyRead(50);
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(20));
    // A server that ended without writing a full line is a failure; for output "99\n" the display
    // becomes ":99".
    if (!ready || !number.contains('\n')) return false;
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}

namespace {

using DisplayPtr = std::unique_ptr<::Display, int (*)(::Display*)>;

DisplayPtr OpenDisplay(const QString& name) {
    const QByteArray latin = name.toLatin1();
    // A null pointer from XOpenDisplay yields an empty DisplayPtr, and unique_ptr never calls
    // XCloseDisplay on null.
    return DisplayPtr(XOpenDisplay(latin.constData()), XCloseDisplay);
}

// The 32-bit items of `window`'s property `name`, as Xlib hands them (in longs).
std::optional<std::vector<long>> CardinalProperty(::Display* display, Window window,
                                                  const char* name) {
    // With only_if_exists set, no atom is created; None means no client has named it, so the
    // window cannot carry the property.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads at most 16 items without deleting the property; a property of another format gives an
    // empty vector, not nullopt.
    if (XGetWindowProperty(display, window, atom, 0, 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::vector<long> items;
    if (format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    XFree(data);
    return items;
}

}  // namespace

bool XSession::AskToClose(const QString& window_id) {
    const DisplayPtr display = OpenDisplay(m_display);
    if (!display) return false;
    bool number = false;
    const Window window = window_id.toULong(&number);
    // These atoms are created if absent, so None here is unexpected rather than a sign of no
    // window manager.
    const Atom protocols = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
    // A window id that is not a decimal number fails before any event is built.
    if (!number || protocols == None || delete_window == None) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    // A nonzero result means the event was sent, not that the window closed; the caller has to
    // watch for that.
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    // Flushes the event to the server before the connection closes on return.
    XSync(display.get(), False);
    return sent;
}

QString XSession::StartWindowManager() {
    m_windowManager.setProcessEnvironment(Environment());
    // Merged channels let readAll below collect both what openbox printed and its errors.
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!m_windowManager.waitForStarted(10000)) return "openbox could not be started";
    // A window manager that follows the desktop's conventions names itself on the root window.
    const bool up = PollUntil(
        [&] {
            // An exited openbox ends the polling at once; the lines after the loop tell the two
            // outcomes apart.
            if (m_windowManager.state() == QProcess::NotRunning) return true;
            const DisplayPtr display = OpenDisplay(m_display);
            if (!display) return false;
            const auto check = CardinalProperty(display.get(), DefaultRootWindow(display.get()),
                                                "_NET_SUPPORTING_WM_CHECK");
            // Ready once the root window holds at least one item in that property.
            return check && !check->empty();
        },
        std::chrono::seconds(60));
    // Empty string means success.
    if (up && m_windowManager.state() != QProcess::NotRunning) return {};
    const QString said = QString::fromLocal8Bit(m_windowManager.readAll());
    if (m_windowManager.state() == QProcess::NotRunning) {
        return "openbox ended with status " + QString::number(m_windowManager.exitCode()) + ": " +
               said;
    }
    return "openbox did not name itself on the root window within a minute: " + said;
}

std::optional<XSession::Placement> XSession::Place(const QString& window_id) {
    const DisplayPtr display = OpenDisplay(m_display);
    if (!display) return std::nullopt;
    // Window is the client area; its position is translated from its own (0,0) to root
    // coordinates.
    const Window window = window_id.toULong();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), window, &attributes)) return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x,
                               &y, &child)) {
        return std::nullopt;
    }
    Placement place;
    // left, right, top, bottom
    const auto extents = CardinalProperty(display.get(), window, "_NET_FRAME_EXTENTS");
    // The property lists left, right, top, bottom while QMargins takes left, top, right, bottom,
    // hence indexes 0, 2, 1, 3. Extents {1, 1, 20, 4} on a 200x100 window at (10, 30) give outer
    // QRect(9, 10, 202, 124); without extents the frame stays zero and outer is the window alone.
    if (extents && extents->size() == 4) {
        place.frame = QMargins(static_cast<int>((*extents)[0]), static_cast<int>((*extents)[2]),
                               static_cast<int>((*extents)[1]), static_cast<int>((*extents)[3]));
    }
    place.outer = QRect(x, y, attributes.width, attributes.height).marginsAdded(place.frame);
    return place;
}

QProcessEnvironment XSession::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    // Without this a Qt program could pick the host's Wayland session over the private X display.
    env.remove("WAYLAND_DISPLAY");
    return env;
}

bool XSession::StartApp(const QString& program, const QString& working_dir,
                        const QString& config_home, const QStringList& arguments) {
    QProcessEnvironment env = Environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    // No platform theme: Qt's own file chooser, which keys can drive.
    env.insert("QT_QPA_PLATFORMTHEME", "");
    // Keeps the host desktop's identity out of the app's environment.
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("DESKTOP_SESSION");
    env.insert("XDG_CONFIG_HOME", config_home);
    m_app.setProcessEnvironment(env);
    m_app.setWorkingDirectory(working_dir);
    // The app's errors go straight to the test's own error output; its standard output stays
    // readable through App().
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start(program, arguments);
    return m_app.waitForStarted(10000);
}

std::optional<QString> XSession::Xdotool(const QStringList& args) {
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start(QStringLiteral("xdotool"), args);
    // A run that times out after 20 seconds, crashes or exits nonzero gives nullopt.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

bool XSession::Keys(const QStringList& keys) {
    for (const QString& key : keys) {
        // Stops at the first key that fails, leaving later keys unsent.
        if (!Xdotool({"key", "--clearmodifiers", key})) return false;
    }
    return true;
}

bool XSession::Type(const QString& text) {
    return Xdotool({"type", "--delay", "15", text}).has_value();
}

std::optional<QString> XSession::WaitForWindow(const QString& title,
                                               std::chrono::milliseconds limit) {
    std::optional<QString> id;
    PollUntil(
        [&] {
            const auto found = Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
            // Several matching windows come one id per line; the first is taken.
            if (found && !found->trimmed().isEmpty()) id = found->split('\n').first().trimmed();
            return id.has_value();
        },
        limit);
    return id;
}

bool XSession::WaitForNoWindow(const QString& title, std::chrono::milliseconds limit) {
    return PollUntil(
        [&] {
            const auto found = Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
            // A failed search and an empty result both count as no window.
            return !found || found->trimmed().isEmpty();
        },
        limit);
}

std::optional<long> XSession::Ink(const QString& window_id) {
    const QByteArray name = m_display.toLatin1();
    std::unique_ptr<::Display, int (*)(::Display*)> display(XOpenDisplay(name.constData()),
                                                            XCloseDisplay);
    if (!display) return std::nullopt;
    const Window window = window_id.toULong();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), window, &attributes)) return std::nullopt;
    // For a window 400 pixels high, the top 300 rows are read.
    const int rows = attributes.height * 3 / 4;
    XImage* image =
        XGetImage(display.get(), window, 0, 0, attributes.width, rows, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    long ink = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Averages the three 8-bit channels of a 24-bit pixel: 0x404040 gives 64 and counts as
            // ink, 0x808080 gives 128 and does not.
            const int gray =
                static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) /
                3;
            if (gray < 100) ++ink;
        }
    }
    XDestroyImage(image);
    return ink;
}
