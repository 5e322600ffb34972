// The application tests run offscreen with the user's settings redirected to a temporary
// folder. Started with --screen-probe, the program instead reports the main window's place
// on the screen the offscreen platform was configured with (see screen_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "gui_support.h"

int RunScreenProbe();

int main(int argc, char** argv) {
    const bool probe = argc > 1 && std::strcmp(argv[1], "--screen-probe") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui_support::UseTemporarySettings();
    if (probe) return RunScreenProbe();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
