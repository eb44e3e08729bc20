// SPDX-License-Identifier: MIT
#include "DriveReads.h"

// Splits the bytes at carriage returns and remembers the track of the latest s item for the reads
// after it: "s00010,0" then "r,00F" gives "16:15".
QStringList ReadsReceived(const QByteArray &received)
{
    QStringList reads;
    QString track;
    for (const QByteArray &item : received.split('\r')) {
        if (item.startsWith('s'))
            track = QString::fromLatin1(item.mid(1, item.indexOf(',') - 1)).toUpper();
        else if (item.startsWith("r,"))
            reads << QString::number(track.toInt(nullptr, 16)) + ":" + QString::number(item.mid(2, 3).toInt(nullptr, 16));
    }
    return reads;
}
