// SPDX-License-Identifier: MIT
// The port list: what the OS lists plus the virtual ports named in KORVANE_PORTS.
#include "link/PortList.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PortList : public testing::Test {
protected:
    void TearDown() override
    {
        // A null value means the variable was not set before the test, so it is removed again
        // rather than left behind as an empty one.
        if (m_saved.isNull())
            qunsetenv("KORVANE_PORTS");
        else
            qputenv("KORVANE_PORTS", m_saved);
    }
    QStringList listWith(const char *ports)
    {
        qputenv("KORVANE_PORTS", ports);
        // The old entry shows whether ListSerialPorts replaces the list or adds to it.
        QStringList items{"stale entry"};
        ListSerialPorts(items);
        return items;
    }

private:
    // Read while the fixture is constructed, before a test body can change the variable.
    QByteArray m_saved = qgetenv("KORVANE_PORTS");
};

TEST_F(PortList, AddsNamedPortsOnceSortedIgnoringCase)
{
    // The leading, doubled and trailing colons make empty items, and /dev/pts/9 is named twice.
    const QStringList items = listWith(":/dev/ttyS0:/dev/pts/9::/dev/pts/3:/dev/pts/9:/dev/Zz:/dev/aa:");
    for (const char *p : {"/dev/ttyS0", "/dev/pts/9", "/dev/pts/3", "/dev/Zz", "/dev/aa"})
        EXPECT_EQ(items.count(p), 1) << p;
    EXPECT_FALSE(items.contains(QString()));
    EXPECT_FALSE(items.contains("stale entry"));
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    })) << items.join(' ').toStdString();
    // Ignoring case gives aa, pts/3, ttyS0, Zz; comparing by character code would put Zz first.
    EXPECT_LT(items.indexOf("/dev/aa"), items.indexOf("/dev/pts/3"));
    EXPECT_LT(items.indexOf("/dev/pts/3"), items.indexOf("/dev/ttyS0"));
    EXPECT_LT(items.indexOf("/dev/ttyS0"), items.indexOf("/dev/Zz"));
}

TEST_F(PortList, WithoutNamedPortsListsOnlyTheSystemsOnes)
{
    QStringList items = listWith("");
    EXPECT_EQ(items.removeDuplicates(), 0);
    for (const QString &p : items)
        EXPECT_TRUE(p.startsWith("/dev/")) << p.toStdString();
}

} // namespace
