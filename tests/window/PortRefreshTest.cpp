// SPDX-License-Identifier: MIT
// The port list is read anew when the box drops down and on the Tools menu's command: a port
// that appeared shows up, one that vanished goes, the selection stays, and the open port stays
// listed until it is closed.
#include "WindowHarness.h"

#include "common/SimDrive.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QStringList Items(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

TEST(PortRefresh, DroppingTheListDownReadsItAgainAndKeepsTheSelection)
{
    auto window = MakeWindow("/dev/korvane-a:/dev/korvane-b");
    QComboBox &box = *window->cbPort;
    box.setCurrentIndex(box.findText("/dev/korvane-b"));

    OfferPorts("/dev/korvane-b:/dev/korvane-0-new"); // one plugged in, one unplugged
    box.showPopup();
    box.hidePopup();
    EXPECT_NE(box.findText("/dev/korvane-0-new"), -1) << Items(box).join(' ').toStdString();
    EXPECT_EQ(box.findText("/dev/korvane-a"), -1) << Items(box).join(' ').toStdString();
    EXPECT_EQ(box.currentText(), "/dev/korvane-b") << "the selection survives a re-list";

    OfferPorts("/dev/korvane-c");
    window->RefreshPorts1->trigger();
    EXPECT_NE(box.findText("/dev/korvane-c"), -1);
    EXPECT_EQ(box.findText("/dev/korvane-b"), -1);
    EXPECT_EQ(box.currentIndex(), 0) << "a vanished selection falls back to the first port";
}

// The menu's command says in the log what it found; dropping the list down says nothing. The
// machine's own serial ports are counted too, so the count is the list's.
TEST(PortRefresh, TheMenuCommandSaysWhatItFound)
{
    auto window = MakeWindow("/dev/korvane-a");
    const auto counted = [&] {
        const int n = window->cbPort->count();
        return "Refresh Ports: " + QString::number(n) + (n == 1 ? " port, " : " ports, ");
    };
    OfferPorts("/dev/korvane-a:/dev/korvane-d:/dev/korvane-e");
    window->RefreshPorts1->trigger();
    EXPECT_TRUE(LogText(*window).endsWith(counted() + "new: /dev/korvane-d, /dev/korvane-e\n")) << LogText(*window).toStdString();
    window->RefreshPorts1->trigger();
    EXPECT_TRUE(LogText(*window).endsWith(counted() + "no new ports\n")) << LogText(*window).toStdString();
    const QString before = LogText(*window);
    OfferPorts("/dev/korvane-f");
    window->cbPort->showPopup();
    window->cbPort->hidePopup();
    EXPECT_NE(window->cbPort->findText("/dev/korvane-f"), -1);
    EXPECT_EQ(LogText(*window), before);
}

TEST(PortRefresh, TheOpenPortStaysListedUntilItIsClosed)
{
    SimDrive drive;
    auto window = MakeWindow(drive.portPath());
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    OfferPorts("/dev/korvane-other");
    window->RefreshPorts1->trigger();
    EXPECT_EQ(window->cbPort->currentText(), drive.portPath());
    window->btnDisconnect->click();
    window->RefreshPorts1->trigger();
    EXPECT_NE(window->cbPort->findText("/dev/korvane-other"), -1);
}

} // namespace
