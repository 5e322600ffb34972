#include "app/lock_keys.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>

#ifdef TAVREL_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

#ifdef TAVREL_HAVE_X11
namespace {
bool IndicatorOn(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on == True;
}
}  // namespace
#endif

std::optional<LockKeys> ReadLockKeys() {
#ifdef TAVREL_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return std::nullopt;
    Display* display = x11->display();
    return LockKeys{IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                    IndicatorOn(display, "Scroll Lock")};
#else
    return std::nullopt;
#endif
}
