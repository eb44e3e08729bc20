// SPDX-License-Identifier: MIT
#include "common/SimDrive.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

// Runs the simulator as a child QProcess and learns its pty path from the first line it prints.
// The constructor starts it with its diagnostics and received bytes going to files in the
// temporary folder, and returns only once that line has come. Failures on the way go through
// failStart, which throws. A test may call stop() before the destructor does, as only a child that
// still runs is signalled.
struct SimDrive::Process {
    QProcess process;
};

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

// The throw leaves the constructor unfinished, so the destructor and its stop() will not run: the
// child has to be ended here.
[[noreturn]] void failStart(QProcess &process, const QString &message)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kStopTimeoutMs);
    }
    ADD_FAILURE() << message.toStdString();
    throw std::runtime_error(message.toStdString());
}

} // namespace

QString SimDrive::binaryPath()
{
    const QString fromEnv = qEnvironmentVariable("KORVANE_SIMDRIVE");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef KORVANE_SIMDRIVE_PATH
    return QStringLiteral(KORVANE_SIMDRIVE_PATH);
#else
    return {};
#endif
}

SimDrive::SimDrive(const QStringList &args) : m_process(std::make_unique<Process>())
{
    const QString program = binaryPath();
    if (program.isEmpty())
        failStart(m_process->process, QStringLiteral("korvane-simdrive not found: set KORVANE_SIMDRIVE"));
    if (!m_dir.isValid())
        failStart(m_process->process, QStringLiteral("cannot create a temporary directory"));

    // stderr goes to a file: a pipe nobody drains would stall a chatty --trace.
    m_process->process.setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr.txt")));
    m_process->process.start(program, args + QStringList {QStringLiteral("--rx-log"), m_dir.filePath(QStringLiteral("rx.log"))});
    if (!m_process->process.waitForStarted(kStartTimeoutMs))
        failStart(m_process->process, QStringLiteral("cannot start %1: %2").arg(program, m_process->process.errorString()));

    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!m_process->process.canReadLine()) {
        if (m_process->process.state() != QProcess::Running || deadline.hasExpired()) {
            // A child that is just ending gets a moment to finish before its stderr file is quoted
            // in the message.
            m_process->process.waitForFinished(100);
            failStart(m_process->process, QStringLiteral("korvane-simdrive %1 printed no pty path: %2")
                          .arg(args.join(u' '), stderrText()));
        }
        // This wait also takes in the child's output, without an event loop. It lasts 1 to 100 ms,
        // so the loop soon notices an exit or the deadline.
        m_process->process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
    }
    m_portPath = QString::fromLocal8Bit(m_process->process.readLine()).trimmed();
}

SimDrive::~SimDrive()
{
    stop();
}

int SimDrive::stop()
{
    if (m_process->process.state() != QProcess::NotRunning) {
        m_process->process.terminate(); // SIGTERM
        if (!m_process->process.waitForFinished(kStopTimeoutMs)) {
            m_process->process.kill();
            m_process->process.waitForFinished(kStopTimeoutMs);
        }
    }
    // The status outlives the child, so a second call returns the same result; a killed child
    // yields -1.
    if (m_process->process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->process.exitCode();
}

bool SimDrive::isRunning() const
{
    return m_process->process.state() == QProcess::Running;
}
