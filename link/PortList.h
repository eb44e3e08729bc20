// SPDX-License-Identifier: MIT
#pragma once
#include <QStringList>

// The machine's serial ports, sorted as text ignoring case, each once.
// Linux: the serial devices the OS lists, plus every path named in KORVANE_PORTS
// (':'-separated), which is how a virtual port such as a pseudo-terminal is offered.
// Windows: the port names under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.
// Raises ESerialLink when the list cannot be read.
void ListSerialPorts(QStringList &items);

// The platform's own list, unsorted.
QStringList SystemSerialPorts();

// The name to open a lost port by again, taken while it is open. Linux: the port's name under
// /dev/serial/by-id when it has one, since a re-plugged adapter may come back as another
// ttyUSB; otherwise the port as given. Windows: the port as given.
QString PortReopenName(const QString &port);
