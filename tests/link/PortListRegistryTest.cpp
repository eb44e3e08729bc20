// SPDX-License-Identifier: MIT
// The port list on Windows: the data of every value under HARDWARE\DEVICEMAP\SERIALCOMM, whose
// value names hold backslashes, sorted as text ignoring case.
#include "link/PortList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

namespace {

struct TRegistryValue {
    const wchar_t *name, *data;
};

const TRegistryValue kAdded[] = {
    {L"\\Device\\KorvaneTest10", L"COM10"},
    {L"\\Device\\KorvaneTest2", L"COM2"},
    {L"\\Device\\KorvaneUsb0", L"com3"},
};

class PortListRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                                  REG_OPTION_VOLATILE, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (const TRegistryValue &v : kAdded)
            ASSERT_EQ(RegSetValueExW(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE *>(v.data),
                                     DWORD((wcslen(v.data) + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
    }
    void TearDown() override
    {
        for (const TRegistryValue &v : kAdded)
            RegDeleteValueW(key, v.name);
        RegCloseKey(key);
    }
    HKEY key = nullptr;
};

TEST_F(PortListRegistry, ListsThePortNamesOfTheKeySortedIgnoringCase)
{
    QStringList items {"stale entry"};
    ListSerialPorts(items);
    for (const char *port : {"COM10", "COM2", "com3"})
        EXPECT_EQ(items.count(port), 1) << port << " in " << items.join(' ').toStdString();
    EXPECT_FALSE(items.contains("stale entry"));
    for (const QString &item : items) // names only, never the \Device\ value names
        EXPECT_FALSE(item.contains(QLatin1Char('\\'))) << item.toStdString();
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    })) << items.join(' ').toStdString();
    EXPECT_LT(items.indexOf("COM10"), items.indexOf("COM2")); // as text: port 10 before port 2
    EXPECT_LT(items.indexOf("COM2"), items.indexOf("com3"));
    // The ports the test runner mapped to simulated drives are there too.
    const int first = qEnvironmentVariableIntValue("KORVANE_WINE_COM_FIRST");
    if (first > 0) {
        EXPECT_TRUE(items.contains(QStringLiteral("COM%1").arg(first))) << items.join(' ').toStdString();
    }
}

} // namespace
