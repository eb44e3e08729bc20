// SPDX-License-Identifier: MIT
#include "link/PortList.h"

#include "link/SerialLink.h"

#include <windows.h>

#include <vector>

// Every serial device the system knows, virtual ones included, has a value under this key:
// its name (\Device\Serial0) and the port's name (COM1) as data. The value names hold
// backslashes, which QSettings cannot read, so the registry API reads them.
QStringList SystemSerialPorts()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        throw ESerialLink("The list of serial ports cannot be read: the registry key "
                          "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM is missing");
    DWORD count = 0, longestName = 0, longestData = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName, &longestData,
                     nullptr, nullptr);
    QStringList items;
    std::vector<wchar_t> name(longestName + 1);
    std::vector<BYTE> data(longestData + sizeof(wchar_t));
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size() - sizeof(wchar_t)), type = 0;
        if (RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            continue;
        if (type != REG_SZ)
            continue;
        const auto *text = reinterpret_cast<const char16_t *>(data.data());
        qsizetype length = qsizetype(dataSize / sizeof(wchar_t));
        while (length > 0 && text[length - 1] == 0) // the stored terminator, if any
            --length;
        if (length > 0)
            items << QString::fromUtf16(text, length);
    }
    RegCloseKey(key);
    return items;
}

QString PortReopenName(const QString &port)
{
    return port;
}
