#include "window/AppIdentity.h"

#include <QGuiApplication>

void NameApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Korvane"));
    // The desktop entry and the icon are installed as korvane.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
}
