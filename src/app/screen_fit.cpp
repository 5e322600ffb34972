#include "app/screen_fit.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {
// `start` moved as little as needed for `length` to lie within [low, high); to `low` when it
// can't.
int Clamp(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}
}  // namespace

void FitToScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame around the window, as far as the platform has reported it.
    const QMargins frame =
        window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);

    // A window that nobody has placed yet is placed by the window system, inside the area
    // where it fits; only a placed one is moved.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Moved)) return;
    const QSize outer = size.grownBy(frame);
    const QPoint at = window->frameGeometry().topLeft();
    const QPoint fitted(Clamp(at.x(), outer.width(), area.left(), area.right() + 1),
                        Clamp(at.y(), outer.height(), area.top(), area.bottom() + 1));
    if (fitted != at) window->move(fitted);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        // Menus and tooltips place themselves on the screen.
        if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop) {
            FitToScreen(widget);
            QTimer::singleShot(0, widget, [widget = QPointer<QWidget>(widget)] {
                if (widget && widget->isVisible()) FitToScreen(widget);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
