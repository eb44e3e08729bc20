#pragma once
// The serial link's messages for the user, the same on every platform.

#include <QString>

QString PortMissingMessage(const QString &port);
QString PortInUseMessage(const QString &port);
QString PortLostMessage(const QString &port);
QString PortSettingsMessage(const QString &port, int baud, const QString &detail);
QString PortOpenMessage(const QString &port, const QString &detail);
QString PortWriteTimeoutMessage(const QString &port);
QString PortWriteMessage(const QString &port, const QString &detail);
