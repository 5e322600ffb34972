// A started application whose dialogs answer from a script, with settings and files in
// temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <memory>

#include "app/main_frame.h"
#include "app/tavrel_app.h"
#include "commands/file_commands.h"
#include "gui_support.h"
#include "log/tavrel_view.h"
#include "scripted_dialogs.h"

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    CMainFrame& Frame() { return *app->Frame(); }
    CTavrelDoc& Doc() { return app->Doc(); }
    CTavrelView& View() { return *app->View(); }
    // The window's action with this object name (fails the test when there is none).
    QAction* Action(const char* name);
    // Chooses the menu item, as a click on it would.
    void Pick(const char* action_name) { Action(action_name)->trigger(); }
    std::vector<std::string> Log() const;

    ScriptedDialogs dialogs;
    std::unique_ptr<CTavrelApp> app;
    gui_support::TempDir folder;
};
