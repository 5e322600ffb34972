// Kept apart from Qt: X11's headers define macros (None, Bool, Status) that break any Qt
// header read after them.
#include "app/x11_atoms.h"

#include <X11/Xlib.h>

std::uint32_t X11AtomNamed(_XDisplay* display, const char* name) {
    if (!display) return 0;
    const Atom atom = XInternAtom(display, name, True);
    return atom == None ? 0 : static_cast<std::uint32_t>(atom);
}
