#pragma once
#include <QStringList>

// The machine's serial ports, sorted as text ignoring case.
// Linux: the serial devices the OS lists, plus every path named in KORVANE_PORTS
// (':'-separated), which is how a virtual port such as a pseudo-terminal is offered.
// Windows: the values under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.
// Raises ESerialLink when the list cannot be read.
void ListSerialPorts(QStringList &items);
