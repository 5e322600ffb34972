// Keeps every window of the application on its screen: a window shown larger than the part of
// the screen that windows may use (the available geometry, without panels and docks), or
// reaching past it, is made smaller, down to its minimum size, and moved into it.
#pragma once

#include <QObject>

class QWidget;

// Fits `window` (a top-level widget) into its screen's available geometry, outer frame
// included where the platform reports one.
void FitToScreen(QWidget* window);

// Fits each top-level widget as it is shown, and once more when its own showing is done (a
// message box settles its size while it is shown). Installed on the application.
class ScreenFit : public QObject {
  public:
    explicit ScreenFit(QObject* parent = nullptr) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
