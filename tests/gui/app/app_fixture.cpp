/*
 * Starts a fresh application for each test, from cleared settings and with the scripted dialogs,
 * then waits until its main window is active; TearDown destroys that application.
 */
#include "app_fixture.h"

#include <QTest>

void AppTest::SetUp() {
    gui_support::ClearSettings();
    app = std::make_unique<CTavrelApp>(&dialogs);
    ASSERT_TRUE(app->InitInstance({}));
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
}

void AppTest::TearDown() {
    app.reset();
}

QAction* AppTest::Action(const char* name) {
    auto* action = Frame().findChild<QAction*>(QString::fromLatin1(name));
    // A missing action is recorded as a failure but not stopped on, so callers get null back.
    EXPECT_NE(action, nullptr) << name;
    return action;
}

std::vector<std::string> AppTest::Log() const {
    const auto& lines = app->Doc().Lines();
    return std::vector<std::string>(lines.begin(), lines.end());
}
