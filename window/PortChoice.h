// SPDX-License-Identifier: MIT
#pragma once
// Which ports the box offers after the system's list was read again: that list, plus the port
// held open (it stays until it is closed, even if its device is gone).

#include <QString>
#include <QStringList>

struct TPortChoice {
    QStringList items;
    int current = -1; // the port selected before, where it is still offered; else the first
};

TPortChoice ChoosePorts(const QStringList &listed, const QString &selected, const QString &openPort);
