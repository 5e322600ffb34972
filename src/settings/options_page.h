// The "Defaults" page of Setup: the two default folders, each at most 128 characters, typed or
// chosen with Browse (whatever is not taken because of that limit is said under its field),
// and the form of text Encode and Encode Multipart write, one of three buttons.
#pragma once

#include <QWidget>
#include <memory>

#include "settings/settings_store.h"

class QLabel;
class QLineEdit;

namespace Ui {
class Options;
}

class Options : public QWidget {
    Q_OBJECT
  public:
    explicit Options(QWidget* parent = nullptr);
    ~Options() override;

    // A text longer than the fields take is cut to kMaxDirectoryChars, and its field says so.
    void SetDirectories(const DefaultDirectories& dirs);
    DefaultDirectories Directories() const;

    void SetEncodeForm(tavrel::EncodeForm form);
    tavrel::EncodeForm EncodeFormChosen() const;

  private:
    // Wires a field to its Browse button and its note; `what` names the folder.
    void SetUpField(QLineEdit* field, QWidget* browse, QLabel* note, const QString& what);
    // Puts `text` in the field, cut to the limit; the note says when it was.
    void SetField(QLineEdit* field, QLabel* note, const QString& text);
    // Browse: the field gets the folder chosen, unless it is longer than the limit.
    void Browse(QLineEdit* field, QLabel* note, const QString& what);

    std::unique_ptr<Ui::Options> m_ui;
};
