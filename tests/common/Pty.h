// SPDX-License-Identifier: MIT
#pragma once
// A pseudo-terminal pair for tests: the test plays the far end on the master, the code under
// test opens the slave path as its serial port. POSIX only.

#include <QByteArray>
#include <QString>

class TPty {
public:
    // Opens a new pair, master raw and non-blocking. Throws std::runtime_error on failure.
    TPty();
    ~TPty(); // hangs up if still open

    TPty(const TPty &) = delete;
    TPty &operator=(const TPty &) = delete;

    // The slave device, e.g. "/dev/pts/3".
    QString slavePath() const { return m_slave; }
    int masterFd() const { return m_master; }
    bool isOpen() const { return m_master >= 0; }

    // Writes every byte to the master; false if the line would not take them within timeoutMs.
    bool write(const QByteArray &bytes, int timeoutMs = 5000);
    // Reads from the master until count bytes arrived or timeoutMs passed; returns what came.
    QByteArray read(int count, int timeoutMs = 5000);

    // Closes the master: the slave side sees a hang-up.
    void hangUp();

private:
    int m_master = -1;
    QString m_slave;
};
