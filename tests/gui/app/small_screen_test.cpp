// Every window of Tavrel on a small screen: QT_SCALE_FACTOR=2 on a 1280 x 800 screen leaves
// 640 x 400 of the windows' own pixels. Each window's outer frame lies within the screen's
// available area, so every button and row can be reached. The screen needs a process of its
// own (the offscreen platform reads its screens at start): the test starts this program again
// with the screen and runs itself there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <functional>

#include "app/help_window.h"
#include "app/main_frame.h"
#include "app/tavrel_app.h"
#include "commands/file_commands.h"
#include "commands/widget_dialogs.h"
#include "gui_support.h"
#include "progress/progress_panel.h"
#include "runs/set_finder.h"

namespace {

constexpr const char* kInsideVariable = "TAVREL_SMALL_SCREEN";

std::string Describe(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
           std::to_string(r.x()) + "," + std::to_string(r.y());
}

// Whether `window`'s outer frame comes to lie within the available area of its screen.
void ExpectFits(QWidget* window, const std::string& what) {
    ASSERT_NE(window, nullptr) << what;
    const QRect area = window->screen()->availableGeometry();
    const bool fits = gui_support::Eventually(
        [&] { return window->isVisible() && area.contains(window->frameGeometry()); });
    EXPECT_TRUE(fits) << what << ": " << Describe(window->frameGeometry()) << " on "
                      << Describe(area);
}

// Checks the next modal window from within its loop, then closes it.
void ExpectNextModalFits(const std::string& what) {
    gui_support::OnNextModal([what](QWidget* modal) {
        ExpectFits(modal, what);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
}

TEST(SmallScreen, EveryWindowLiesWithinTheAvailableScreen) {
    if (qEnvironmentVariableIsEmpty(kInsideVariable)) {
        gui_support::TempDir folder;
        const std::string config = folder / "screens.json";
        gui_support::WriteFile(config,
                               "{ \"screens\": [ { \"name\": \"small\", \"x\": 0, \"y\": 0, "
                               "\"width\": 1280, \"height\": 800, \"logicalDpi\": 96, "
                               "\"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n");
        QProcess inside;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + QString::fromStdString(config));
        env.insert("QT_SCALE_FACTOR", "2");
        env.insert(kInsideVariable, "1");
        inside.setProcessEnvironment(env);
        inside.setProcessChannelMode(QProcess::MergedChannels);
        inside.start(QCoreApplication::applicationFilePath(),
                     {"--gtest_filter=SmallScreen.EveryWindowLiesWithinTheAvailableScreen"});
        ASSERT_TRUE(inside.waitForFinished(60000));
        const std::string out = inside.readAll().toStdString();
        EXPECT_EQ(inside.exitCode(), 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }

    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(640, 400));
    CTavrelApp app;  // the real dialogs
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.Frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ExpectFits(&frame, "main window");

    frame.OnHelpFinder();
    ExpectFits(frame.Help(), "help window");
    frame.Help()->close();

    const auto pick = [&frame](const char* name) {
        frame.findChild<QAction*>(QString::fromLatin1(name))->trigger();
    };
    for (const char* action : {"aboutAction", "setupAction", "encodeAction",
                               "encodeMultipartAction", "decodeMultipartAction"}) {
        ExpectNextModalFits(action);
        pick(action);
    }
    ExpectNextModalFits("part order dialog");
    app.Commands().DecodeMultipartFiles({"/parts/photo01.uue", "/parts/photo02.uue"});
    ExpectNextModalFits("message box");
    app.Commands().DecodeFiles({"/no such folder/photo.uue"});

    WidgetDialogs dialogs;
    dialogs.SetOwner(&frame);
    ExpectNextModalFits("Replace File");
    dialogs.AskReplace("/home/ann/photo.jpg");
    ExpectNextModalFits("stop question");
    dialogs.AskStopToClose();
    ExpectNextModalFits("what Decode All looks through");
    dialogs.AskLookThrough();
    tavrel::SetSurvey survey;
    survey.sets.resize(1);
    survey.sets[0].name = "photo.jpg";
    survey.sets[0].parts.resize(1);
    survey.sets[0].parts[0].place.path = "/parts/photo.uue";
    ExpectNextModalFits("Decode All");
    dialogs.ChooseSets(survey);

    CProgressPanel panel(QStringLiteral("Decoding"), &frame);
    panel.show();
    ExpectFits(&panel, "progress panel");
}

}  // namespace
