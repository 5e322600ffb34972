// "Replace File": a finished output's name is taken by a file that the command did not make.
// The user replaces that file, keeps both (the new one under a numbered name beside it) or
// skips the new one; "Apply to all" gives the same answer for the rest of the command. Keep
// Both is the default button, and Escape or closing the dialog skips: neither loses a file.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "runs/replace_question.h"

namespace Ui {
class CReplaceDialog;
}

class CReplaceDialog : public QDialog {
    Q_OBJECT
  public:
    // `path` is the file there (folder/name, as bytes); its name and folder are shown with
    // their control characters escaped.
    explicit CReplaceDialog(const std::string& path, QWidget* parent = nullptr);
    ~CReplaceDialog() override;

    // The button pressed (Skip when none was) and the state of "Apply to all".
    tavrel::ReplaceAnswer Answer() const;

  private:
    void Choose(tavrel::ReplaceChoice choice);

    std::unique_ptr<Ui::CReplaceDialog> m_ui;
    tavrel::ReplaceChoice m_choice = tavrel::ReplaceChoice::kSkip;
};
