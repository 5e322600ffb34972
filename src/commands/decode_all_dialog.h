// "Decode All": the sets that the survey of folders, files and mailboxes found, one row each
// (in natural order of their names) with a check box (checked: decode it), the file it makes and
// its state ("complete, 7 parts", "incomplete, parts 1-3, 5 of 6 (missing 4)"). Complete sets are
// checked at first, incomplete ones are not. A set whose parts disagreed shows a warning sign, and
// its warnings stand under the list while it is selected (and in its tooltip). "Keep incomplete
// files" keeps what a checked incomplete set gives. OK is enabled while a set is checked.
#pragma once

#include <QDialog>
#include <memory>

#include "commands/user_dialogs.h"

namespace Ui {
class CDecodeAllDialog;
}
namespace tavrel {
struct SetSurvey;
}
class QTreeWidgetItem;

class CDecodeAllDialog : public QDialog {
    Q_OBJECT
  public:
    // `survey` must hold at least one set; the dialog keeps no reference to it.
    explicit CDecodeAllDialog(const tavrel::SetSurvey& survey, QWidget* parent = nullptr);
    ~CDecodeAllDialog() override;

    // The rows checked now, one per set of the survey in its order, and the Keep option.
    SetChoice Choice() const;

  private:
    // The selected set's warnings and parts under the list.
    void ShowDetails();
    void EnableOk();

    std::unique_ptr<Ui::CDecodeAllDialog> m_ui;
};
