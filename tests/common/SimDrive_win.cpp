// SPDX-License-Identifier: MIT
// Under Wine: the Linux simulated drive started through tests/wine/simdrive-launch.sh, which
// points one of the prefix's COM port links at the drive's pty. Wine runs a Linux program
// from CreateProcess but gives no handle that follows it, so the launcher leaves its pid and
// exit code in files.
#include "common/SimDrive.h"

#include "common/SimDrive_win.h"
#include "common/WineHost.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
}

int servedNext = 0; // a COM port the next drive takes over; 0 for none

// The COM ports the test runner mapped to links in KORVANE_WINE_PORTS_DIR, used in turn so a
// new drive never reuses the link the last one may still be found through.
int nextComPort()
{
    if (const int port = std::exchange(servedNext, 0); port > 0)
        return port;
    static int turn = 0;
    const int first = qEnvironmentVariableIntValue("KORVANE_WINE_COM_FIRST");
    const int count = std::max(1, qEnvironmentVariableIntValue("KORVANE_WINE_COM_COUNT"));
    return first + turn++ % count;
}

[[noreturn]] void failStart(const QString &message)
{
    ADD_FAILURE() << message.toStdString();
    throw std::runtime_error(message.toStdString());
}

} // namespace

struct SimDrive::Process {
    QString dir; // the temporary folder as Windows names it
    qint64 pid = 0;
    bool stopped = false;
    int exitCode = -1;
};

void ServeNextDriveOn(const QString &comPort)
{
    servedNext = comPort.mid(3).toInt();
}

QString SimDrive::binaryPath()
{
    return qEnvironmentVariable("KORVANE_SIMDRIVE");
}

SimDrive::SimDrive(const QStringList &args) : m_process(std::make_unique<Process>())
{
    const QString program = binaryPath();
    const QString launcher = qEnvironmentVariable("KORVANE_WINE_LAUNCHER");
    const QString linkDir = qEnvironmentVariable("KORVANE_WINE_PORTS_DIR");
    if (program.isEmpty() || launcher.isEmpty() || linkDir.isEmpty())
        failStart(QStringLiteral("set KORVANE_SIMDRIVE, KORVANE_WINE_LAUNCHER and KORVANE_WINE_PORTS_DIR "
                                 "(tests/wine/run-test.sh does)"));
    if (!m_dir.isValid())
        failStart(QStringLiteral("cannot create a temporary directory"));
    m_process->dir = m_dir.path();

    const int com = nextComPort();
    QStringList launch {UnixPath(m_dir.path()), linkDir + QStringLiteral("/COM%1").arg(com), program};
    for (const QString &arg : args)
        launch << (IsWindowsPath(arg) ? UnixPath(arg) : arg);
    launch << QStringLiteral("--rx-log") << UnixPath(m_dir.filePath(QStringLiteral("rx.log")));
    StartUnixDetached(QStringLiteral("/bin/sh"), QStringList {launcher} + launch);

    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!QFile::exists(m_dir.filePath(QStringLiteral("port")))) {
        if (QFile::exists(m_dir.filePath(QStringLiteral("exit"))) || deadline.hasExpired())
            failStart(QStringLiteral("korvane-simdrive %1 printed no pty path: %2").arg(args.join(u' '), stderrText()));
        QThread::msleep(10);
    }
    m_process->pid = readText(m_dir.filePath(QStringLiteral("pid"))).toLongLong();
    m_portPath = QStringLiteral("COM%1").arg(com);
}

SimDrive::~SimDrive()
{
    stop();
}

int SimDrive::stop()
{
    Process &p = *m_process;
    if (p.stopped || p.pid <= 0)
        return p.exitCode;
    const QString exitFile = m_dir.filePath(QStringLiteral("exit"));
    for (const char *signal : {"-TERM", "-KILL"}) {
        if (!QFile::exists(exitFile))
            StartUnixDetached(QStringLiteral("/bin/kill"), {QLatin1String(signal), QString::number(p.pid)});
        const QDeadlineTimer deadline(kStopTimeoutMs);
        while (!QFile::exists(exitFile) && !deadline.hasExpired())
            QThread::msleep(10);
        if (QFile::exists(exitFile))
            break;
    }
    p.stopped = true;
    bool ok = false;
    const int code = readText(exitFile).toInt(&ok);
    // The shell reports a drive ended by a signal as 128 + the signal's number.
    p.exitCode = ok && code < 128 ? code : -1;
    return p.exitCode;
}

bool SimDrive::isRunning() const
{
    return !m_process->stopped && !QFile::exists(m_dir.filePath(QStringLiteral("exit")));
}
