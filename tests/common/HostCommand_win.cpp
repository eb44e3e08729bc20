// SPDX-License-Identifier: MIT
// Wine gives no handle that follows a Linux program, so the tool runs inside a shell that
// leaves its output and exit code in files.
#include "common/HostCommand.h"

#include "common/WineHost.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

THostResult RunHostCommand(const QString &program, const QStringList &args, int timeoutMs)
{
    THostResult result;
    QTemporaryDir dir;
    const QString unixDir = UnixPath(dir.path());
    QStringList launch {QStringLiteral("-c"),
                        QStringLiteral("d=$1; shift; \"$@\" >\"$d/out\" 2>\"$d/err\" </dev/null; echo $? >\"$d/rc.new\"; "
                                       "mv \"$d/rc.new\" \"$d/rc\""),
                        QStringLiteral("sh"), unixDir, program};
    for (const QString &arg : args)
        launch << (IsWindowsPath(arg) ? UnixPath(arg) : arg);
    StartUnixDetached(QStringLiteral("/bin/sh"), launch);
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(dir.filePath(QStringLiteral("rc"))) && !deadline.hasExpired())
        QThread::msleep(5);
    if (!QFile::exists(dir.filePath(QStringLiteral("rc"))))
        return result;
    result.exitCode = readAll(dir.filePath(QStringLiteral("rc"))).trimmed().toInt();
    result.ran = result.exitCode != 127; // the shell's "command not found"
    result.out = readAll(dir.filePath(QStringLiteral("out")));
    result.err = readAll(dir.filePath(QStringLiteral("err")));
    return result;
}
