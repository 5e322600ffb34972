// "Select files": the user moves part names from a sorted list on the left into a list on the
// right, in the order in which the parts are to be joined, one at a time or all at once ("All
// in order") in the left list's order. OK is the default button throughout: Enter never moves a
// name.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class CPartOrderDialog;
}

class CPartOrderDialog : public QDialog {
    Q_OBJECT
  public:
    // `names` are shown on the left in natural order (case ignored, numbers compared as
    // numbers; equal keys in the order given). Names of any length, held as bytes.
    CPartOrderDialog(const std::vector<std::string>& names, QWidget* parent = nullptr);
    ~CPartOrderDialog() override;

    // After Accepted: the right list's names, top to bottom (possibly none).
    const std::vector<std::string>& Ordered() const { return m_ordered; }

  private slots:
    void OnMoveRight();
    void OnMoveLeft();
    void OnAllInOrder();  // every name on the left to the end of the right list, in order

  public slots:
    void accept() override;  // OK: takes the right list

  private:
    // After the last name left the left list: the first on the right is selected, and only
    // "<<" can move names.
    void LeftListEmptied();

    std::unique_ptr<Ui::CPartOrderDialog> m_ui;
    std::vector<std::string> m_ordered;
};
