// SPDX-License-Identifier: MIT
// The system's port list on Windows is the registry's: a port the test offers is a value
// there, as an adapter's driver would add one.
#include "WindowHarness.h"

#include <QCoreApplication>

#include <windows.h>

const char *const kMissingPort = "COM199";

namespace {

constexpr const wchar_t *kPrefix = L"\\Device\\KorvaneOffered";

} // namespace

void OfferPorts(const QString &ports)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    for (int i = 0; RegDeleteValueW(key, (kPrefix + std::to_wstring(i)).c_str()) == ERROR_SUCCESS; ++i) {
    }
    int i = 0;
    for (const QString &port : ports.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const std::wstring data = port.toStdWString();
        RegSetValueExW(key, (kPrefix + std::to_wstring(i++)).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE *>(data.c_str()), DWORD((data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
}

QString JobRunnerPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/korvane_jobrunner.exe");
}
