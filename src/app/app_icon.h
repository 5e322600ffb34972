// Tavrel's icon, at every size shipped in the resources.
#pragma once

#include <QIcon>

// Makes the resources (icons, help pages) of the static GUI library available; idempotent.
void InitTavrelResources();

QIcon AppIcon();
