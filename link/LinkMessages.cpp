// SPDX-License-Identifier: MIT
#include "link/LinkMessages.h"

// Builds the link's messages by filling numbered placeholders; the texts carry no full stop of
// their own, which WithFullStop can add.
QString PortMissingMessage(const QString &port)
{
    return QStringLiteral("Port %1 does not exist").arg(port);
}

QString PortInUseMessage(const QString &port)
{
    return QStringLiteral("Port %1 is in use by another program").arg(port);
}

QString PortLostMessage(const QString &port)
{
    return QStringLiteral("Connection to port %1 lost").arg(port);
}

QString PortSettingsMessage(const QString &port, int baud, const QString &detail)
{
    // All three values go into one arg call, so a "%2" inside the port name is not taken for a
    // placeholder. That overload takes strings only, hence the converted rate.
    return QStringLiteral("Port %1 rejected the settings %2 baud 8N1: %3").arg(port, QString::number(baud), detail);
}

QString PortOpenMessage(const QString &port, const QString &detail)
{
    return QStringLiteral("Port %1 cannot be opened: %2").arg(port, detail);
}

QString PortWriteTimeoutMessage(const QString &port)
{
    return QStringLiteral("Write to port %1 timed out").arg(port);
}

QString PortWriteMessage(const QString &port, const QString &detail)
{
    return QStringLiteral("Write to port %1 failed: %2").arg(port, detail);
}

QString WithFullStop(const QString &message)
{
    // The empty test must come first, since back() needs a character.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}
