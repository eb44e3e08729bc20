// SPDX-License-Identifier: MIT
// Test-side launcher for korvane-simdrive, the simulated drive on a pty.
// Starts the binary, waits for the pty path it prints, and logs what it
// receives (--rx-log to a temporary file) so a test can check the bytes the
// program under test really sent. Stopped with SIGTERM on destruction.
// The Windows build of the tests runs under Wine and starts the Linux binary
// through a launcher that maps its pty to a COM port.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SimDrive {
public:
    // Fails the test (ADD_FAILURE) and throws std::runtime_error when the
    // binary cannot be started or prints no pty path within 10 s.
    explicit SimDrive(const QStringList &args = {});
    ~SimDrive();
    SimDrive(const SimDrive &) = delete;
    SimDrive &operator=(const SimDrive &) = delete;

    QString portPath() const;      // e.g. /dev/pts/5; on Windows the COM port mapped to it
    QByteArray received() const;   // every byte the drive received so far
    QString stderrText();          // the simulator's diagnostics so far
    bool isRunning() const;
    // SIGTERM, wait; the exit code, or -1 if it did not exit normally.
    int stop();

    // The binary: $KORVANE_SIMDRIVE, else the path compiled in (if any).
    static QString binaryPath();

private:
    struct Process; // how the platform starts and stops it
    QTemporaryDir m_dir;
    std::unique_ptr<Process> m_process;
    QString m_portPath;
};

// n bytes from seed; every byte value appears once n >= 256.
QByteArray MakeRandomBytes(qsizetype n, quint32 seed);
void WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);
