#include "application_setup.h"

#include <QGuiApplication>

void setUpApplication() {
    // No display name: Qt adds " — " and the display name to every title that does not end with it,
    // so a maximised sheet's frame, "Marvolent - [Table t]", read "Marvolent - [Table t] — Marvolent",
    // and a sheet's question "Table t — Marvolent". The frame's own title names the program.

    // Lets a Wayland desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.marvolent.Marvolent"));
    QGuiApplication::setApplicationVersion(QStringLiteral(MARVOLENT_VERSION));
}
