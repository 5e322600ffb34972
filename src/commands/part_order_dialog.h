// "Select files": the user moves part names from a sorted list on the left into a list on the
// right, in the order in which the parts are to be joined, one at a time or all at once ("All
// in order") in the left list's order, and moves a name up or down the right list. Given the
// parts' evidence, the parts it places start on the right in its order, the others on the
// left; a line under the lists names the part numbers that the right list lacks ("part 4 of 7
// missing") and what the evidence disagreed on. OK is the default button throughout: Enter
// never moves a name.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "runs/part_evidence.h"

namespace Ui {
class CPartOrderDialog;
}

class CPartOrderDialog : public QDialog {
    Q_OBJECT
  public:
    // `names` are shown on the left in natural order (case ignored, numbers compared as
    // numbers; equal keys in the order given). Names of any length, held as bytes.
    CPartOrderDialog(const std::vector<std::string>& names, QWidget* parent = nullptr);
    // `evidence[i]` is what the part named `names[i]` says of its place (none: as above).
    CPartOrderDialog(const std::vector<std::string>& names,
                     std::vector<tavrel::PartEvidence> evidence, QWidget* parent = nullptr);
    ~CPartOrderDialog() override;

    // After Accepted: the right list's names, top to bottom (possibly none).
    const std::vector<std::string>& Ordered() const { return m_ordered; }

  private slots:
    void OnMoveRight();
    void OnMoveLeft();
    void OnAllInOrder();  // every name on the left to the end of the right list, in order
    void OnMoveUp();      // the name selected on the right one place up
    void OnMoveDown();

  public slots:
    void accept() override;  // OK: takes the right list

  private:
    // After the last name left the left list: the first on the right is selected, and only
    // "<<" can move names.
    void LeftListEmptied();
    // Move Up and Move Down are enabled while the name selected on the right can move so.
    void UpdateOrderButtons();
    // The line under the lists: the numbers the right list lacks, and what disagreed.
    void UpdateMissingLine();

    std::unique_ptr<Ui::CPartOrderDialog> m_ui;
    std::vector<std::string> m_ordered;
    std::vector<tavrel::PartEvidence> m_evidence;  // by the index each item carries
    std::vector<std::string> m_findings;           // of all the parts given
};
