// The "Defaults" page of Setup: the two default folders, each at most 128 characters.
#pragma once

#include <QWidget>
#include <memory>

#include "settings/settings_store.h"

namespace Ui {
class Options;
}

class Options : public QWidget {
    Q_OBJECT
  public:
    explicit Options(QWidget* parent = nullptr);
    ~Options() override;

    // A text longer than the fields take is cut to kMaxDirectoryChars.
    void SetDirectories(const DefaultDirectories& dirs);
    DefaultDirectories Directories() const;

  private:
    std::unique_ptr<Ui::Options> m_ui;
};
