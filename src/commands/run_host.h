// The window's host of the file jobs: each run gets a progress panel ("Decoding" or
// "Encoding"), application-modal so that no command of the main window can start while it
// works; the panel goes when the job lets go of it, once the run is over and its lines are
// logged. Failures are shown as messages (message boxes, in the window), and the question
// whether to replace a file that was there as a dialog.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "progress/progress_panel.h"
#include "runs/file_jobs.h"

class CRunHost final : public tavrel::JobHost {
  public:
    // Panels are children of `parent`, so the host must not outlive that window. Each run's
    // result goes to `run_finished`, when given; whether to replace a file goes to
    // `ask_replace` (none: replace it).
    CRunHost(QWidget* parent, std::function<void(const std::string&)> show_message,
             std::function<void(const tavrel::RunResult&)> run_finished = {},
             std::function<tavrel::ReplaceAnswer(const std::string&)> ask_replace = {});

    std::unique_ptr<tavrel::Progress> StartRun(tavrel::RunKind kind,
                                               std::uint64_t input_bytes) override;
    void ShowError(const tavrel::RunError& error) override;
    void RunFinished(const tavrel::RunResult& result) override;
    tavrel::ReplaceAnswer AskReplace(const std::string& path) override;
    bool StopRequested() override { return m_stopRequested; }

    // Ends the job under way as the panel's Cancel ends a run: the run under way stops (its
    // output kept as Cancel keeps it), and no further file of the job is started. Holds until
    // ClearStop.
    void RequestStop();
    // A panel titled `caption` for the command's work between runs (Decode All's survey),
    // shown as a run's is; a stop asked for reaches it as it reaches a run's panel.
    std::unique_ptr<CProgressPanel> StartPanel(const QString& caption);
    void ClearStop() { m_stopRequested = false; }

    // The panel of the run under way, or null between runs.
    CProgressPanel* CurrentPanel() const { return m_panel; }

  private:
    QWidget* m_parent;
    std::function<void(const std::string&)> m_showMessage;
    std::function<void(const tavrel::RunResult&)> m_runFinished;
    std::function<tavrel::ReplaceAnswer(const std::string&)> m_askReplace;
    QPointer<CProgressPanel> m_panel;
    bool m_stopRequested = false;
};
