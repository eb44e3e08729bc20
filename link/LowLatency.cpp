// SPDX-License-Identifier: MIT
#include "link/LowLatency.h"

#include <QFile>
#include <QFileInfo>

QString LatencyAdvice(const QString &port, const QString &sysRoot)
{
    // /dev/serial/by-id/... names lead to the device node itself.
    const QString device = QFileInfo(QFileInfo(port).canonicalFilePath()).fileName();
    if (device.isEmpty())
        return {};
    const QString timerPath = sysRoot + QStringLiteral("/bus/usb-serial/devices/") + device + QStringLiteral("/latency_timer");
    QFile timer(timerPath);
    if (!timer.open(QIODevice::ReadOnly))
        return {}; // no such timer: not a USB adapter that has one
    bool ok = false;
    const int ms = timer.readAll().trimmed().toInt(&ok);
    if (!ok || ms <= 1)
        return {};
    return QStringLiteral("Port %1 holds received data %2 ms before passing it on, which slows every prompt of a job; "
                          "set it to 1 ms: echo 1 | sudo tee %3 (or a udev rule that writes 1 to latency_timer)")
        .arg(port)
        .arg(ms)
        .arg(QStringLiteral("/sys/bus/usb-serial/devices/") + device + QStringLiteral("/latency_timer"));
}
