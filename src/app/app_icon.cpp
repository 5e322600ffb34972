/*
 * Registers the embedded resources no more than once and builds the application icon from six PNG
 * sizes stored in them.
 */
#include "app/app_icon.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitResourcesOnce() {
    Q_INIT_RESOURCE(tavrel);
}

void InitTavrelResources() {
    // A function-local static is initialized exactly once, even under concurrent calls, so later
    // calls skip registration.
    static const bool done = (InitResourcesOnce(), true);
    (void)done;
}

QIcon AppIcon() {
    InitTavrelResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/tavrel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
