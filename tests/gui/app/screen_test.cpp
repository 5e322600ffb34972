// The main window's size and place on screens of different sizes. Each screen needs its own
// process, since the offscreen platform reads its screen list when the application starts:
// the test starts this program again with --screen-probe and a configuration file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include "app/main_frame.h"
#include "app/tavrel_app.h"
#include "gui_support.h"
#include "scripted_dialogs.h"

namespace {
QString Rect(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}  // namespace

// Prints what the test below reads: the screen, the window's outer frame at start, and the
// frame after attempts to resize and maximize the window.
int RunScreenProbe() {
    ScriptedDialogs dialogs;
    CTavrelApp app(&dialogs);
    if (!app.InitInstance({})) return 1;
    CMainFrame& frame = *app.Frame();
    if (!QTest::qWaitForWindowExposed(&frame)) return 1;
    std::printf("screen %s\n", qPrintable(Rect(QGuiApplication::primaryScreen()->geometry())));
    std::printf("window %s\n", qPrintable(Rect(frame.frameGeometry())));
    // The inside is the outer frame less the frame the platform reports.
    const QMargins margins = frame.windowHandle()->frameMargins();
    std::printf("margins %d inside %s\n",
                margins.left() + margins.top() + margins.right() + margins.bottom(),
                frame.geometry() == frame.frameGeometry().marginsRemoved(margins) ? "fits"
                                                                                  : "does not fit");
    frame.resize(frame.width() + 50, frame.height() + 40);
    frame.showMaximized();
    // The platform reports the new size and state as events: handle every one of them, and
    // what handling them posted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    std::printf("after %s maximized=%d\n", qPrintable(Rect(frame.frameGeometry())),
                frame.isMaximized() ? 1 : 0);
    return 0;
}

namespace {

struct ScreenCase {
    int width, height;
    const char* window;  // expected geometry
};
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class ScreenPlacement : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenPlacement, OuterFrameIsHalfTheScreenCentredAndStaysSo) {
    const ScreenCase c = GetParam();
    gui_support::TempDir folder;
    const std::string config = folder / "screens.json";
    gui_support::WriteFile(
        config, "{ \"screens\": [ { \"name\": \"probe\", \"x\": 0, \"y\": 0, \"width\": " +
                    std::to_string(c.width) + ", \"height\": " + std::to_string(c.height) +
                    ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n");

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + QString::fromStdString(config));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {"--screen-probe"});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    const QString expected_screen = QStringLiteral("screen 0,0 %1x%2").arg(c.width).arg(c.height);
    EXPECT_TRUE(out.contains(expected_screen)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("window %1\n").arg(c.window))) << out.toStdString();
    // The offscreen platform reports a frame of 2 pixels on each side, as a window manager
    // would report its own.
    EXPECT_TRUE(out.contains(QStringLiteral("margins 8 inside fits"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("after %1 maximized=0").arg(c.window)))
        << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenPlacement,
                         ::testing::Values(ScreenCase{1024, 768, "256,192 512x384"},
                                           ScreenCase{800, 600, "200,150 400x300"},
                                           ScreenCase{1365, 767, "341,191 682x383"}));

}  // namespace
