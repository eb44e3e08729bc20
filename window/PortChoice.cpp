// SPDX-License-Identifier: MIT
#include "window/PortChoice.h"

// Adds the open port in front when the list lacks it, then looks up the selection, since the
// insertion shifts indexes: COM3 listed and selected with COM5 open gives index 1. With no items
// it stays -1.
TPortChoice ChoosePorts(const QStringList &listed, const QString &selected, const QString &openPort)
{
    TPortChoice choice {listed, -1};
    if (!openPort.isEmpty() && !choice.items.contains(openPort))
        choice.items.prepend(openPort);
    choice.current = choice.items.indexOf(selected);
    if (choice.current < 0 && !choice.items.isEmpty())
        choice.current = 0;
    return choice;
}
