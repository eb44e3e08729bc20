// SPDX-License-Identifier: MIT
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

// The message with a full stop appended when its last character comes after '.' in the
// character table (a letter or a digit gets one; ".", "!" or ")" do not).
QString WithFullStop(const QString &message);
