/*
 * Reads the lock states only in an X11-enabled build on the xcb platform with a display; every
 * other case gives an empty result.
 */
#include "app/lock_keys.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>

std::optional<LockKeys> ReadLockKeys() {
#ifdef TAVREL_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return std::nullopt;
    return ReadX11LockKeys(x11->display());
#else
    return std::nullopt;
#endif
}
