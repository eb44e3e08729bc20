// SPDX-License-Identifier: MIT
#include "CliProcess.h"

#include <csignal>

// The child needs no setup here, since PressCtrlC signals it by process id.
void PrepareCliStart(QProcess &) {}

QString CliFileName()
{
    return QStringLiteral("korvane-cli");
}

void PressCtrlC(QProcess &process)
{
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
}
