#include "link/PortList.h"

#include "link/SerialLink.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QSerialPortInfo>
#endif

void ListSerialPorts(QStringList &items)
{
    items.clear();
#ifdef Q_OS_WIN
    // Every serial device the system knows, virtual ones included, has a value here.
    QSettings map(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP"), QSettings::NativeFormat);
    if (!map.childGroups().contains(QStringLiteral("SERIALCOMM"), Qt::CaseInsensitive))
        throw ESerialLink("The list of serial ports cannot be read: the registry key "
                          "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM is missing");
    map.beginGroup(QStringLiteral("SERIALCOMM"));
    for (const QString &key : map.childKeys())
        items << map.value(key).toString();
#else
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        items << info.systemLocation();
    // Qt never lists pseudo-terminals; KORVANE_PORTS offers them (and any other path).
    items << qEnvironmentVariable("KORVANE_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
#endif
    items.removeDuplicates();
    std::sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}
