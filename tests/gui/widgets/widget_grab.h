// Saves a picture of a widget into $TAVREL_GRAB_DIR when that is set, so that a developer
// can look at the windows the tests drive. Does nothing otherwise.
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

inline void GrabIfAsked(QWidget& widget, const QString& name) {
    const QString dir = qEnvironmentVariable("TAVREL_GRAB_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    widget.grab().save(QDir(dir).filePath(name + ".png"));
}
