// Whether Caps Lock, Num Lock and Scroll Lock are on, where the platform can tell.
#pragma once

#include <optional>

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const LockKeys&) const = default;
};

// Qt itself does not report lock states. On X11 they are read from the keyboard's indicators;
// elsewhere (offscreen, Wayland, ...) nothing is known and the result is empty.
std::optional<LockKeys> ReadLockKeys();

// The indicators of the X display `display` (lock_keys_x11.cpp, built where X11 is at hand).
struct _XDisplay;
LockKeys ReadX11LockKeys(_XDisplay* display);
