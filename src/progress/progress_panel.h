// The small window that accompanies every run: a percentage, a bar and a Cancel button.
// While it is up it is application-modal, so no command of the main window can start; the
// windows get their input back when the panel is destroyed. The run executes on the GUI
// thread, so the panel pumps events itself, on a clock, from the calls that advance it.
#pragma once

#include <QDialog>
#include <chrono>
#include <cstdint>
#include <memory>

#include "runs/progress.h"

namespace Ui {
class CProgressPanel;
}

class CProgressPanel : public QDialog, public tavrel::Progress {
    Q_OBJECT
  public:
    // `caption` is the window title ("Decoding" or "Encoding"). The caller shows the panel
    // with show(); it never closes itself.
    explicit CProgressPanel(const QString& caption, QWidget* parent = nullptr);
    ~CProgressPanel() override;

    // Neither pumps events nor touches the percentage; the position goes back to `lower`.
    void SetRange(std::int64_t lower, std::int64_t upper) override;
    // Positions moved per step (1 unless set); returns the previous step. Does not pump.
    std::int64_t SetStep(std::int64_t step);
    // These pump events first (at most every PumpInterval), then update bar and percentage.
    void StepIt(std::int64_t steps) override;
    void SetPos(std::int64_t position) override;
    // Pumps, then reads and clears the flag: presses between two queries count once.
    bool IsCancelRequested() override;

    std::int64_t Position() const { return m_position; }

    // The least time between two pumps. The default keeps the window live without slowing a
    // run of millions of lines; zero pumps at every call.
    void SetPumpInterval(std::chrono::milliseconds interval) { m_pumpInterval = interval; }
    static constexpr std::chrono::milliseconds kDefaultPumpInterval{15};

  public slots:
    void accept() override;          // an OK command does nothing
    void reject() override;          // Cancel, Escape, Enter, the close box: only set the flag
    void done(int result) override;  // the owner ends the panel by destroying it

  private:
    void PumpMessages();
    void ShowPercent(std::int64_t position);
    void ShowBar(std::int64_t position);

    std::unique_ptr<Ui::CProgressPanel> m_ui;
    std::int64_t m_lower = 0;
    std::int64_t m_upper = 100;
    std::int64_t m_step = 1;
    std::int64_t m_position = 0;
    int m_shownPercent = -1;  // -1 until the first step replaces the blank " 0 %"
    bool m_cancelRequested = false;
    std::chrono::milliseconds m_pumpInterval = kDefaultPumpInterval;
    std::chrono::steady_clock::time_point m_lastPump{};  // the first call always pumps
};
