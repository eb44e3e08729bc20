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
