// SPDX-License-Identifier: MIT
#include "link/PortList.h"

#include <algorithm>

void ListSerialPorts(QStringList &items)
{
    items = SystemSerialPorts();
    // KORVANE_PORTS may name a port the system also lists; names differing only in case both stay.
    items.removeDuplicates();
    std::sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}
