#include "link/PortList.h"

#include <QSerialPortInfo>

QStringList SystemSerialPorts()
{
    QStringList items;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        items << info.systemLocation();
    // Qt never lists pseudo-terminals; KORVANE_PORTS offers them (and any other path).
    items << qEnvironmentVariable("KORVANE_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return items;
}
