// Setup: a dialog with one tab, "Defaults", holding the two default folders and the form of text
// Encode writes.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "settings/settings_store.h"

class Options;  // the "Defaults" page

class CSetupSheet : public QDialog {
    Q_OBJECT
  public:
    // Shows `current` in the fields (each folder limited to 128 characters).
    CSetupSheet(const DefaultDirectories& current, QWidget* parent = nullptr);
    ~CSetupSheet() override;

    // The fields as confirmed with OK.
    DefaultDirectories Values() const;

  private:
    Options* m_page;
};
