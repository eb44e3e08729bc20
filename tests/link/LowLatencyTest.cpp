// SPDX-License-Identifier: MIT
// Low latency on open: asked of every device, silently skipped where there is no such
// setting, and advice in the log only for an adapter whose timer stays above 1 ms.
#include "common/Pty.h"
#include "link/LowLatency.h"
#include "link/SerialLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(LowLatency, PseudoTerminalOpensAsBeforeWithNoNotice)
{
    TPty pty;
    TSerialLink link;
    QStringList notices;
    // Connected before PortOpen, so a notice raised during the open itself is caught as well.
    QObject::connect(&link, &TSerialLink::Notice, &link, [&](const QString &t) { notices << t; });
    link.setPort(pty.slavePath());
    ASSERT_NO_THROW(link.PortOpen());
    link.PortWriteText("after");
    EXPECT_EQ(pty.read(5), "after");
    link.PortClose();
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

struct TimerCase {
    const char *name;
    const char *timer; // the latency_timer's content; nullptr: the device has none
    bool advised;
};

class LatencyAdviceTest : public testing::TestWithParam<TimerCase> {};

// Two temporary folders stand in for /dev and for the root of sysfs. Each case asks through the
// device node and through a symbolic link to it, so the advice must find ttyUSB3's timer from
// either path.
TEST_P(LatencyAdviceTest, NamesTheTimerOnlyWhenItHoldsDataLongerThanAMillisecond)
{
    QTemporaryDir sys, dev;
    const QString node = dev.filePath("ttyUSB3");
    QFile(node).open(QIODevice::WriteOnly);
    const QString byId = dev.filePath("usb-adapter-if00-port0"); // as /dev/serial/by-id names it
    ASSERT_TRUE(QFile::link(node, byId));
    // A null timer creates neither the folder nor the file, unlike "x\n", where the file exists
    // but holds no number.
    if (GetParam().timer) {
        const QString dir = sys.filePath("bus/usb-serial/devices/ttyUSB3");
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile timer(dir + "/latency_timer");
        ASSERT_TRUE(timer.open(QIODevice::WriteOnly));
        // The block's end closes the file and so flushes this write, before LatencyAdvice looks at
        // it.
        timer.write(GetParam().timer);
    }
    for (const QString &port : {node, byId}) {
        const QString advice = LatencyAdvice(port, sys.path());
        if (GetParam().advised) {
            EXPECT_TRUE(advice.contains("16 ms")) << advice.toStdString();
            // The advice has to name the path under the real /sys, although the file was found
            // below the temporary root.
            EXPECT_TRUE(advice.contains("/sys/bus/usb-serial/devices/ttyUSB3/latency_timer")) << advice.toStdString();
            // The port is named as the caller gave it, so the link is not replaced by its target.
            EXPECT_TRUE(advice.startsWith("Port " + port)) << advice.toStdString();
        } else {
            EXPECT_TRUE(advice.isEmpty()) << advice.toStdString();
        }
    }
}

const TimerCase kTimers[] = {
    {"DefaultTimer", "16\n", true}, {"LowLatency", "1\n", false}, {"NoTimer", nullptr, false}, {"Unreadable", "x\n", false}};

INSTANTIATE_TEST_SUITE_P(Timers, LatencyAdviceTest, testing::ValuesIn(kTimers),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
