// "Encoded File Size": asks for the size of each part file in kilobytes.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class CPartSizeDialog;
}

class CPartSizeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CPartSizeDialog(QWidget* parent = nullptr);
    ~CPartSizeDialog() override;

    // The field as confirmed with OK, read as atoi reads it (empty: 0). Held in 64 bits so that
    // a caller can refuse sizes too large for the encode run.
    std::int64_t GetPartSizeKB() const;

    QString m_sizeText;

  public slots:
    void accept() override;  // OK: takes the field; Cancel leaves m_sizeText as it was

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::CPartSizeDialog> m_ui;
};
