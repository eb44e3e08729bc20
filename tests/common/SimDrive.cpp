#include "common/SimDrive.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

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

SimDrive::SimDrive(const QStringList &args)
{
    const QString program = binaryPath();
    if (program.isEmpty())
        failStart(m_process, QStringLiteral("korvane-simdrive not found: set KORVANE_SIMDRIVE"));
    if (!m_dir.isValid())
        failStart(m_process, QStringLiteral("cannot create a temporary directory"));

    // stderr goes to a file: a pipe nobody drains would stall a chatty --trace.
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr.txt")));
    m_process.start(program, args + QStringList {QStringLiteral("--rx-log"), m_dir.filePath(QStringLiteral("rx.log"))});
    if (!m_process.waitForStarted(kStartTimeoutMs))
        failStart(m_process, QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString()));

    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_process.waitForFinished(100);
            failStart(m_process, QStringLiteral("korvane-simdrive %1 printed no pty path: %2")
                          .arg(args.join(u' '), stderrText()));
        }
        m_process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
    }
    m_portPath = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimDrive::~SimDrive()
{
    stop();
}

int SimDrive::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate(); // SIGTERM
        if (!m_process.waitForFinished(kStopTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(kStopTimeoutMs);
        }
    }
    if (m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString SimDrive::portPath() const
{
    return m_portPath;
}

QByteArray SimDrive::received() const
{
    QFile file(m_dir.filePath(QStringLiteral("rx.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString SimDrive::stderrText()
{
    QFile file(m_dir.filePath(QStringLiteral("stderr.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

bool SimDrive::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QByteArray MakeRandomBytes(qsizetype n, quint32 seed)
{
    // Every value as often as whole 256-blocks allow, the rest random, then
    // shuffled: tests get CR, LF, Ctrl-Z, '>' and NUL without hoping for them.
    QRandomGenerator rng(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    const qsizetype whole = n - n % 256;
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(i < whole ? i % 256 : int(rng.bounded(256)));
    for (qsizetype i = n - 1; i > 0; --i)
        std::swap(bytes[i], bytes[qsizetype(rng.bounded(quint32(i + 1)))]);
    return bytes;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << file.errorString().toStdString();
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString() << ": " << file.errorString().toStdString();
        return {};
    }
    return file.readAll();
}
