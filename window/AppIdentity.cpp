// SPDX-License-Identifier: MIT
#include "window/AppIdentity.h"

#include <QGuiApplication>

void NameApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Korvane"));
    // The desktop entry is installed under the program's AppStream id, the metainfo's.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvane.Korvane"));
}
