// SPDX-License-Identifier: MIT
#include "link/PortList.h"

#include <QDir>
#include <QFileInfo>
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

QString PortReopenName(const QString &port)
{
    // Resolves symlinks so that both sides compare as real device nodes; empty when the path does
    // not exist, as after an unplug.
    const QString device = QFileInfo(port).canonicalFilePath();
    if (device.isEmpty() || port.startsWith(QLatin1String("/dev/serial/by-id/")))
        return port;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // QDir::System lets in links to device nodes, which are not regular files; without the
    // directory the list is empty and the port returns as given.
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == device)
            return link.absoluteFilePath();
    return port;
}
