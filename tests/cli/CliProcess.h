// SPDX-License-Identifier: MIT
#pragma once
// korvane-cli in a process of its own, as a user at a console starts it: found in the build
// beside the tests ($KORVANE_CLI overrides it), its output kept apart by stream.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TCliResult {
    int exitCode = -1; // -1: it did not end within the time given, or crashed
    QByteArray out, err;
};

QString CliPath();
// Starts it in folder and waits for it to end.
TCliResult RunCli(const QStringList &args, const QString &folder, int timeoutMs = 240000);
// Starts it in folder without waiting, where Ctrl+C can reach it.
void StartCli(QProcess &process, const QStringList &args, const QString &folder);
// Ctrl+C as a user presses it at the program's console: SIGINT on Linux, the console's
// control event on Windows.
void PressCtrlC(QProcess &process);
// The rest of its output and how it ended, once it has.
TCliResult FinishCli(QProcess &process, int timeoutMs = 60000);
