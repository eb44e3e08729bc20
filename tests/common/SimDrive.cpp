// SPDX-License-Identifier: MIT
#include "common/SimDrive.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

// Reads back what the simulated drive leaves in the temporary folder and gives the tests their
// byte and file helpers. received() and stderrText() open their file afresh on each call, so they
// show what has been written so far, and a file that cannot be opened reads as empty. WriteFile
// and ReadFile instead mark the test as failed, without throwing.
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

QByteArray MakeRandomBytes(qsizetype n, quint32 seed)
{
    // Every value as often as whole 256-blocks allow, the rest random, then
    // shuffled: tests get CR, LF, Ctrl-Z, '>' and NUL without hoping for them.
    QRandomGenerator rng(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    // For n = 600 this is 512: each value appears twice and the last 88 bytes are random.
    const qsizetype whole = n - n % 256;
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(i < whole ? i % 256 : int(rng.bounded(256)));
    // A Fisher-Yates shuffle: position i may swap with itself, hence the bound i + 1.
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
