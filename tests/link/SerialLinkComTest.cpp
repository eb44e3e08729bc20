// SPDX-License-Identifier: MIT
// The Windows serial path under Wine: the link opens the COM port that the test runner maps to
// the simulated drive's pseudo-terminal, so CreateFile, the overlapped reads and writes, the
// reader thread and the event delivery are the ones a Windows PC runs.
#include "EventWait.h"
#include "common/SimDrive.h"
#include "link/SerialLink.h"

#include <gtest/gtest.h>

namespace {

class ComPort : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("KORVANE_WINE_NO_SHIM"))
            GTEST_SKIP() << "run without the modem-line shim: only WithoutModemShim applies";
        link.setPort(drive.portPath());
        ASSERT_NO_THROW(link.PortOpen());
        QObject::connect(&link, &TSerialLink::RxChar, &link,
                         [this](int count) { received += link.PortReadText(count); });
    }
    // Sends a console line and waits for the drive's prompt after it.
    QByteArray exchange(const QByteArray &line)
    {
        received.clear();
        link.PortWriteText(line);
        EXPECT_TRUE(waitUntil([&] { return received.endsWith('>'); })) << received.toStdString();
        return received;
    }

    SimDrive drive;
    TSerialLink link;
    QByteArray received;
};

TEST_F(ComPort, EveryOfferedRateCarriesALineBothWays)
{
    for (int i = 0; i < TSerialLink::kBaudRateCount; ++i) {
        SCOPED_TRACE(TSerialLink::kBaudRates[i]);
        if (i % 2)
            EXPECT_NO_THROW(link.setBaudRate(i)); // while open
        else {
            link.PortClose();
            link.setBaudRate(i);
            ASSERT_NO_THROW(link.PortOpen()); // and as the rate to open with
        }
        EXPECT_EQ(exchange("/2\r"), "/2\r\n2>");
    }
    EXPECT_TRUE(drive.received().endsWith("/2\r/2\r"));
}

TEST_F(ComPort, EveryByteValueReachesTheDriveInOrder)
{
    QByteArray bytes;
    for (int v = 0; v < 256; ++v)
        if (v != 26 && v != '\r' && v != '\n') // the console's own controls
            bytes.append(char(v));
    link.PortWriteText(bytes);
    EXPECT_TRUE(waitUntil([&] { return drive.received().size() >= bytes.size(); }));
    EXPECT_EQ(drive.received(), bytes);
}

TEST_F(ComPort, SecondOpenerIsToldThePortIsInUse)
{
    TSerialLink second;
    second.setPort(drive.portPath());
    try {
        second.PortOpen();
        ADD_FAILURE() << "a second open succeeded";
    } catch (const ESerialLink &e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Port %1 is in use by another program").arg(drive.portPath()));
    }
    EXPECT_FALSE(second.PortConnected());
    EXPECT_EQ(exchange("/1\r"), "/1\r\n1>"); // the first goes on
}

TEST_F(ComPort, MissingPortHasItsOwnMessage)
{
    TSerialLink other;
    other.setPort(QStringLiteral("COM199"));
    try {
        other.PortOpen();
        ADD_FAILURE() << "COM199 opened";
    } catch (const ESerialLink &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Port COM199 does not exist"));
    }
}

TEST_F(ComPort, ModemLinesAreSetAndReadWithoutErrors)
{
    EXPECT_NO_THROW(link.PortSetDtr(false));
    EXPECT_NO_THROW(link.PortSetRts(false));
    EXPECT_NO_THROW(link.PortSetDtr(true));
    // Through the shim the line reads as a port with CTS, DSR and RLSD raised.
    EXPECT_EQ(link.PortModemStatus(), 1 | 2 | 8);
    EXPECT_EQ(exchange("/2\r"), "/2\r\n2>");
}

TEST_F(ComPort, CloseAndReopenStartsClean)
{
    link.PortWriteText("/1\r");
    EXPECT_TRUE(waitUntil([&] { return received.endsWith('>'); }));
    for (int i = 0; i < 5; ++i) {
        link.PortClose();
        EXPECT_FALSE(link.PortConnected());
        ASSERT_NO_THROW(link.PortOpen());
    }
    EXPECT_EQ(exchange("/2\r"), "/2\r\n2>");
}

TEST(ComPortLoss, HangUpClosesOnceWithTheMessage)
{
    if (qEnvironmentVariableIsSet("KORVANE_WINE_NO_SHIM"))
        GTEST_SKIP();
    SimDrive drive({"--hangup-after", "1"});
    TSerialLink link;
    int lost = 0;
    QString message;
    QObject::connect(&link, &TSerialLink::LinkLost, &link, [&](const QString &m) {
        ++lost;
        message = m;
    });
    link.setPort(drive.portPath());
    ASSERT_NO_THROW(link.PortOpen());
    link.PortWriteText("/2\r");
    ASSERT_TRUE(waitUntil([&] { return lost > 0; }));
    EXPECT_EQ(message, QStringLiteral("Connection to port %1 lost").arg(drive.portPath()));
    EXPECT_FALSE(link.PortConnected());
    runEventsFor(300);
    EXPECT_EQ(lost, 1);
}

// What the shim is for: without it Wine's wait for serial events fails on a pseudo-terminal
// at once, and the open port is reported lost though the drive is there. Run by the test
// runner with KORVANE_WINE_NO_SHIM set.
TEST(WithoutModemShim, WineReportsThePseudoTerminalLost)
{
    if (!qEnvironmentVariableIsSet("KORVANE_WINE_NO_SHIM"))
        GTEST_SKIP() << "runs only without the modem-line shim";
    SimDrive drive;
    TSerialLink link;
    bool lost = false;
    QObject::connect(&link, &TSerialLink::LinkLost, &link, [&] { lost = true; });
    link.setPort(drive.portPath());
    ASSERT_NO_THROW(link.PortOpen());
    EXPECT_TRUE(waitUntil([&] { return lost; }, 5000));
    EXPECT_TRUE(drive.isRunning());
}

} // namespace
