// SPDX-License-Identifier: MIT
#pragma once
// What a read job asked of the simulated drive, from the bytes the drive received.

#include <QByteArray>
#include <QStringList>

// Every sector read, as "track:sector" in decimal, in the order the drive received the reads.
QStringList ReadsReceived(const QByteArray &received);
