// SPDX-License-Identifier: MIT
// Bytes both ways over a pseudo-terminal, and how RxChar is delivered.
#include "EventWait.h"
#include "common/Pty.h"
#include "link/SerialLink.h"

#include <QMessageBox>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>


namespace {

QByteArray allByteValues(int repeat = 1)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int v = 0; v < 256; ++v)
            bytes.append(char(v));
    return bytes;
}

class SerialLinkIo : public testing::Test {
protected:
    void SetUp() override
    {
        link.setPort(pty.slavePath());
        ASSERT_TRUE(link.PortOpen());
    }
    // Collects everything RxChar announces, reading it all in the handler.
    void collectAll()
    {
        QObject::connect(&link, &TSerialLink::RxChar, &link,
                         [this](int count) { received += link.PortReadText(count); });
    }

    // Until what the far end sent has been read on our side (the port's own thread reads it),
    // without running the event loop.
    void waitInputPending()
    {
        QElapsedTimer clock;
        clock.start();
        while (link.PortBytesQueued() == 0 && clock.elapsed() < 5000)
            QThread::usleep(200);
        ASSERT_GT(link.PortBytesQueued(), 0);
    }

    TPty pty;
    TSerialLink link;
    QByteArray received;
};

TEST_F(SerialLinkIo, EveryOfferedRateOpensAndCarriesData)
{
    for (int i = 0; i < TSerialLink::kBaudRateCount; ++i) {
        SCOPED_TRACE(TSerialLink::kBaudRates[i]);
        EXPECT_NO_THROW(link.setBaudRate(i)); // while open
        EXPECT_EQ(link.baudRate(), i);
        link.PortClose();
        EXPECT_NO_THROW(link.PortOpen()); // and as the rate to open with
        link.PortWriteText(QByteArray(1, char('A' + i)));
        EXPECT_EQ(pty.read(1), QByteArray(1, char('A' + i)));
    }
}

TEST_F(SerialLinkIo, WritePutsEveryByteValueOnTheLineUnchanged)
{
    const QByteArray bytes = allByteValues();
    link.PortWriteText(bytes);
    EXPECT_EQ(pty.read(bytes.size()), bytes);
}

TEST_F(SerialLinkIo, ManyShortWritesArriveInOrder)
{
    QByteArray sent;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray step = QByteArray::number(i) + '\r';
        link.PortWriteText(step);
        sent += step;
    }
    EXPECT_EQ(pty.read(sent.size()), sent);
}

TEST_F(SerialLinkIo, ReadDeliversEverythingInOrder)
{
    collectAll();
    const QByteArray bytes = allByteValues(256); // 64 KiB
    for (qsizetype at = 0; at < bytes.size(); at += 1000) {
        ASSERT_TRUE(pty.write(bytes.mid(at, 1000)));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(waitUntil([&] { return received.size() >= bytes.size(); }));
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(link.PortBytesQueued(), 0);
}

TEST_F(SerialLinkIo, PseudoTerminalHasNoModemLinesAndStaysUsable)
{
    EXPECT_FALSE(link.HasModemLines());
    EXPECT_EQ(link.PortModemStatus(), 0);
    EXPECT_NO_THROW(link.PortSetDtr(false));
    EXPECT_NO_THROW(link.PortSetRts(true));
    link.PortWriteText("ok");
    EXPECT_EQ(pty.read(2), "ok");
}

// The first part reaches the handler straight from Qt's readyRead, or from the event loop
// after a write it arrived during.
class SerialLinkModalHandler : public SerialLinkIo, public testing::WithParamInterface<bool> {};

TEST_P(SerialLinkModalHandler, IsNotReenteredAndNothingIsLost)
{
    int depth = 0, maxDepth = 0, calls = 0;
    QObject::connect(&link, &TSerialLink::RxChar, &link, [&](int count) {
        maxDepth = std::max(maxDepth, ++depth);
        received += link.PortReadText(count);
        if (++calls == 1) {
            // The rest arrives while the box is up; close it once Qt has buffered it all.
            pty.write("second part");
            QMessageBox box(QMessageBox::Warning, "Drive", "busy");
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &box, [&] {
                if (link.PortBytesQueued() >= 11)
                    box.done(0);
            });
            poll.start(5);
            QTimer::singleShot(10000, &box, [&] { box.done(0); });
            box.exec();
        }
        --depth;
    });
    pty.write("first|");
    if (GetParam()) {
        waitInputPending();
        link.PortWriteText("x");
    }
    // Nothing more is sent: what came during the box must be announced after it closes.
    EXPECT_TRUE(waitUntil([&] { return received.size() >= 17; }));
    EXPECT_EQ(received, "first|second part");
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(calls, 2);
}

INSTANTIATE_TEST_SUITE_P(FirstPart, SerialLinkModalHandler, testing::Bool(),
                         [](const auto &info) { return info.param ? "AfterWrite" : "Direct"; });

// Input already waiting in the kernel while PortWriteText runs: Qt reads it inside the wait,
// and it must reach the handler only from the event loop afterwards.
class SerialLinkWriteWhileReceiving : public SerialLinkIo {
protected:
    void SetUp() override
    {
        SerialLinkIo::SetUp();
        QObject::connect(&link, &TSerialLink::RxChar, &link, [this](int count) {
            EXPECT_FALSE(writing) << "RxChar ran inside PortWriteText";
            maxDepth = std::max(maxDepth, ++depth);
            received += link.PortReadText(count);
            if (received == "prompt>") { // a job step: answer from inside the handler
                pty.write("more");
                waitInputPending();
                write("reply");
            }
            --depth;
        });
    }
    void write(const QByteArray &text)
    {
        writing = true;
        link.PortWriteText(text);
        writing = false;
    }

    bool writing = false;
    int depth = 0, maxDepth = 0;
};

TEST_F(SerialLinkWriteWhileReceiving, FromTheEventLoop)
{
    pty.write("early");
    waitInputPending();
    write(allByteValues(4));
    EXPECT_EQ(pty.read(1024), allByteValues(4));
    EXPECT_TRUE(waitUntil([&] { return received.size() >= 5; }));
    EXPECT_EQ(received, "early");
}

TEST_F(SerialLinkWriteWhileReceiving, FromInsideTheHandler)
{
    pty.write("prompt>");
    EXPECT_TRUE(waitUntil([&] { return received.size() >= 11; }));
    EXPECT_EQ(received, "prompt>more");
    EXPECT_EQ(pty.read(5), "reply");
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(SerialLinkIo, WriteTimesOutWhenTheLineTakesNothingAndRecovers)
{
    // The far end stops reading: once the pty's buffers are full a write cannot finish.
    QString message;
    for (int i = 0; i < 1000000 && message.isEmpty(); ++i) {
        try {
            link.PortWriteText("x");
        } catch (const ESerialLink &e) {
            message = QString::fromStdString(e.what());
        }
    }
    EXPECT_EQ(message, QStringLiteral("Write to port %1 timed out").arg(pty.slavePath()));
    EXPECT_TRUE(link.PortConnected());
    while (!pty.read(65536, 200).isEmpty()) {
    }
    link.PortWriteText("again");
    EXPECT_EQ(pty.read(5), "again");
}

TEST(SerialLinkWrite, ClosedPortRaises)
{
    TSerialLink link;
    link.setPort("/dev/ttyKorvaneMissing7");
    EXPECT_THROW(link.PortWriteText("x"), ESerialLink);
    EXPECT_TRUE(link.PortReadText(10).isEmpty());
    EXPECT_EQ(link.PortBytesQueued(), 0);
}

} // namespace
