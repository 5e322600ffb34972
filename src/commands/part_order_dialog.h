// "Select files": the user moves part names from a sorted list on the left into a list on the
// right, in the order in which the parts are to be joined.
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
    // `names` are shown on the left, sorted without regard to case. Names of any length.
    CPartOrderDialog(const std::vector<std::string>& names, QWidget* parent = nullptr);
    ~CPartOrderDialog() override;

    // After Accepted: the right list's names, top to bottom (possibly none).
    const std::vector<std::string>& Ordered() const { return m_ordered; }

  private slots:
    void OnMoveRight();
    void OnMoveLeft();

  public slots:
    void accept() override;  // OK: takes the right list

  private:
    std::unique_ptr<Ui::CPartOrderDialog> m_ui;
    std::vector<std::string> m_ordered;
};
