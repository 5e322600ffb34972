// The main window's status bar: a stretching first pane for prompts and messages, then the
// CAP, NUM and SCRL panes, each showing its text while its lock is on.
#pragma once

#include <QStatusBar>
#include <functional>
#include <optional>

#include "app/lock_keys.h"

class QLabel;

inline constexpr const char* kIdlePrompt = "For Help, press F1";
inline constexpr const char* kContextHelpPrompt = "Select an object on which to get Help";

class FrameStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit FrameStatusBar(QWidget* parent = nullptr);

    // The first pane's text; an empty prompt empties the pane.
    void ShowPrompt(const QString& text);
    void ShowIdle() { ShowPrompt(QString::fromLatin1(kIdlePrompt)); }
    QString Prompt() const;

    // Reads the locks again and shows or blanks their panes.
    void UpdateLockPanes();
    // Where the lock states come from (tests give their own).
    void SetLockKeySource(std::function<std::optional<LockKeys>()> source);

  private:
    QLabel* m_prompt;
    QLabel* m_caps;
    QLabel* m_num;
    QLabel* m_scroll;
    std::function<std::optional<LockKeys>()> m_lockSource = ReadLockKeys;
};
