// SPDX-License-Identifier: MIT
#include "WindowHarness.h"

#include <QCoreApplication>

// Offers ports through this process's environment, each call replacing the last, and finds the
// runner beside the test.
const char *const kMissingPort = "/dev/korvane-no-such-port";

void OfferPorts(const QString &ports)
{
    qputenv("KORVANE_PORTS", ports.toLocal8Bit());
}

QString JobRunnerPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/korvane_jobrunner");
}
