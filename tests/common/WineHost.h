// SPDX-License-Identifier: MIT
#pragma once
// What the Windows build of the tests needs of the Linux side it runs on under Wine.

#include <QString>
#include <QStringList>

// Wine's own map from a Windows path to the Linux one. Throws std::runtime_error when not
// under Wine.
QString UnixPath(const QString &windowsPath);
// True for "C:/..." and "C:\...".
bool IsWindowsPath(const QString &arg);
// Starts a Linux program (by its Linux path) and does not wait for it.
void StartUnixDetached(const QString &program, const QStringList &args);
