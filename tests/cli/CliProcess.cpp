// SPDX-License-Identifier: MIT
#include "CliProcess.h"

#include <QCoreApplication>
#include <QDir>

// Starting it is the platform's (CliProcess_unix.cpp, CliProcess_win.cpp).
void PrepareCliStart(QProcess &process);
QString CliFileName();

QString CliPath()
{
    if (const QString path = qEnvironmentVariable("KORVANE_CLI"); !path.isEmpty())
        return path;
#ifdef KORVANE_CLI_PATH
    return QStringLiteral(KORVANE_CLI_PATH); // a test build of the program
#endif
    // The build's cli folder: tests/cli/ is two folders down from the build's root.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../cli/") + CliFileName());
}

void StartCli(QProcess &process, const QStringList &args, const QString &folder)
{
    process.setWorkingDirectory(folder);
    PrepareCliStart(process);
    process.start(CliPath(), args);
    process.waitForStarted();
}

TCliResult FinishCli(QProcess &process, int timeoutMs)
{
    TCliResult result;
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

TCliResult RunCli(const QStringList &args, const QString &folder, int timeoutMs)
{
    QProcess process;
    StartCli(process, args, folder);
    return FinishCli(process, timeoutMs);
}
