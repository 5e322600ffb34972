// The X11 half of the lock keys, apart from Qt: X11's headers define macros (None, Bool,
// Status) that break any Qt header read after them.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "app/lock_keys.h"

namespace {
bool IndicatorOn(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on == True;
}
}  // namespace

LockKeys ReadX11LockKeys(_XDisplay* display) {
    return LockKeys{IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                    IndicatorOn(display, "Scroll Lock")};
}
