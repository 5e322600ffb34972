// Atoms of an X display, looked up by name apart from Qt (X11's headers define macros that
// break any Qt header read after them).
#pragma once

#include <cstdint>

struct _XDisplay;

// The atom named `name` on `display`, or 0 when the server knows no such atom.
std::uint32_t X11AtomNamed(_XDisplay* display, const char* name);
