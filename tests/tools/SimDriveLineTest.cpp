// SPDX-License-Identifier: MIT
// The line itself: reopening the pty, chunked, cut and paced output, a drive
// that stops answering, a hang-up, and the command line's errors.
#include "DriveFixture.h"
#include "DumpReader.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(SimDriveLine, SlaveCanBeReopenedManyTimes)
{
    SimDrive sim;
    for (int i = 0; i < 5; ++i) {
        PromptClient client(sim.portPath().toStdString());
        const std::string level(1, char('1' + i % 2));
        EXPECT_EQ(client.transact("/" + level + "\r"), "/" + level + "\r\n" + level + ">") << "open " << i;
    }
    EXPECT_TRUE(sim.isRunning());
    EXPECT_EQ(sim.stop(), 0);
}

struct PacingCase {
    const char *name;
    QStringList args;
    bool split; // the display must arrive in more than one read
};

void PrintTo(const PacingCase &c, std::ostream *os)
{
    *os << c.name;
}

class OutputPacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(OutputPacing, DumpArrivesWholeAndCorrect)
{
    const PacingCase &c = GetParam();
    TestImage image;
    DriveUnderTest drive(image.args(5) + c.args);
    EXPECT_EQ(drive.ask("/2\r"), "/2\r\n2>");
    EXPECT_EQ(drive.ask("s1,1\r"), "s1,1\r\n2>");
    EXPECT_EQ(drive.ask("r,0,1\r"), "r,0,1\r\n2>");
    const std::size_t readsBefore = drive.client.dataReads();
    const std::string dump = drive.ask("B0,0\r");

    const DumpReading reading = ReadDump(dump, false);
    ASSERT_EQ(reading.problem, "");
    const QByteArray sector = ReadFile(image.path()).mid(TestImage::offsetOf(1, 1, 0), 512);
    EXPECT_EQ(reading.bytes, std::vector<std::uint8_t>(sector.begin(), sector.end()));
    if (c.split) {
        EXPECT_GE(drive.client.dataReads() - readsBefore, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimDrive, OutputPacing,
    ::testing::Values(PacingCase {"Whole", {}, false},
                      PacingCase {"FixedChunks", {"--chunk", "7"}, true},
                      PacingCase {"RandomChunks", {"--chunk", "random:1-40", "--seed", "5"}, true},
                      PacingCase {"Baud", {"--baud", "115200"}, true},
                      PacingCase {"LatencyAndChunks", {"--latency-ms", "20", "--chunk", "100"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Each read() of the line on its own, until `total` bytes came.
std::vector<std::string> ReadsOf(int fd, std::size_t total)
{
    std::vector<std::string> reads;
    std::size_t got = 0;
    const QDeadlineTimer deadline(20000);
    while (got < total && !deadline.hasExpired()) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            reads.emplace_back(buffer, std::size_t(n));
            got += std::size_t(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            break;
        }
    }
    return reads;
}

struct CutCase {
    const char *name;
    QStringList args;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

class CutAfterGt : public ::testing::TestWithParam<CutCase> {};

// Status lines and an extra prompt put a '>' inside answers, and four items sent at once
// queue the answers behind each other: still every '>' is the last byte of a read.
TEST_P(CutAfterGt, EveryGtEndsARead)
{
    // A long gap: the kernel hands written bytes on to the reader's queue a little later, and
    // the drive's check that the reader took the '>' must not come before that.
    DriveUnderTest drive(QStringList {"--split-at-gt", "--gap-us", "50000", "--status-line", "100",
                                      "--extra-prompt", "2"}
                         + GetParam().args);
    const std::string expected = "/2\r\nLED:000000CE FAddr:00000001\r\n2>"
                                 "/1\r\nLED:000000CE FAddr:00000002 R>W\r\n1>\r\n1>"
                                 "/2\r\nLED:000000CE FAddr:00000003\r\n2>"
                                 "/2\r\nLED:000000CE FAddr:00000004 R>W\r\n2>";
    ASSERT_TRUE(drive.client.send("/2\r/1\r/2\r/2\r"));
    const std::vector<std::string> reads = ReadsOf(drive.client.fd(), expected.size());

    std::string all;
    for (const std::string &read : reads) {
        all += read;
        const std::size_t gt = read.find('>');
        EXPECT_TRUE(gt == std::string::npos || gt + 1 == read.size()) << ::testing::PrintToString(read);
    }
    EXPECT_EQ(all, expected);
    EXPECT_EQ(drive.sim.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(SimDrive, CutAfterGt,
                         ::testing::Values(CutCase {"Whole", {}}, CutCase {"FixedChunks", {"--chunk", "16"}},
                                           CutCase {"RandomChunks", {"--chunk", "random:1-40", "--seed", "4"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimDriveLine, LatencyHoldsEachAnswerAndKeepsTheirOrder)
{
    DriveUnderTest drive({QStringLiteral("--latency-ms"), QStringLiteral("400")});
    ASSERT_TRUE(drive.client.send("/1\r"));
    EXPECT_EQ(drive.client.readFor(150ms), "") << "held for the adapter's timer";
    EXPECT_EQ(drive.client.readUntilPrompt(), "/1\r\n1>");
    // Two items at once: each answer held, neither lost nor overtaken.
    ASSERT_TRUE(drive.client.send("/2\r/1\r"));
    EXPECT_EQ(drive.client.readFor(150ms), "");
    EXPECT_EQ(drive.client.readUntilPrompt(), "/2\r\n2>");
    EXPECT_EQ(drive.client.readUntilPrompt(), "/1\r\n1>");
    EXPECT_EQ(drive.sim.stop(), 0);
}

TEST(SimDriveLine, StopAfterAnswersNothingMoreButStillReceives)
{
    DriveUnderTest drive({QStringLiteral("--stop-after"), QStringLiteral("2")});
    EXPECT_EQ(drive.ask("/1\r"), "/1\r\n1>");
    EXPECT_EQ(drive.ask("/2\r"), "/2\r\n2>");
    ASSERT_TRUE(drive.client.send("/1\r"));
    EXPECT_EQ(drive.client.readFor(300ms), "");

    const QByteArray all = "/1\r/2\r/1\r";
    const QDeadlineTimer deadline(5000);
    while (drive.sim.received() != all && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(drive.sim.received(), all);
    EXPECT_EQ(drive.sim.stop(), 0);
}

TEST(SimDriveLine, HangupAfterDeliversTheLastAnswerThenHangsUp)
{
    DriveUnderTest drive({QStringLiteral("--hangup-after"), QStringLiteral("2")});
    EXPECT_EQ(drive.ask("/1\r"), "/1\r\n1>");
    // A slow reader: the hang-up must wait until the answers were taken, as
    // the kernel drops what the slave has not read yet when the line drops.
    ASSERT_TRUE(drive.client.send("/2\r/1\r"));
    QThread::msleep(300);
    EXPECT_EQ(drive.client.readUntilPrompt(), "/2\r\n2>");
    EXPECT_TRUE(drive.client.waitForHangUp());
    EXPECT_EQ(drive.client.partial(), "") << "the item after the last one was answered";
    // It stays up after the hang-up until stopped the usual way.
    EXPECT_TRUE(drive.sim.isRunning());
    EXPECT_EQ(drive.sim.stop(), 0);
}

struct BadOptionsCase {
    const char *name;
    QStringList args;
    int exitCode;
};

void PrintTo(const BadOptionsCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadOptions : public ::testing::TestWithParam<BadOptionsCase> {};

TEST_P(BadOptions, ExitWithoutAPtyPath)
{
    const BadOptionsCase &c = GetParam();
    QProcess process;
    process.start(SimDrive::binaryPath(), c.args);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), c.exitCode);
    EXPECT_EQ(process.readAllStandardOutput(), "");
    EXPECT_FALSE(process.readAllStandardError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    SimDrive, BadOptions,
    ::testing::Values(BadOptionsCase {"Unknown", {"--bogus"}, 2},
                      BadOptionsCase {"ImageWithoutGeometry", {"--image", "x.img"}, 2},
                      BadOptionsCase {"GeometryNotThreeNumbers", {"--image", "x.img", "--geometry", "1,2"}, 2},
                      BadOptionsCase {"ZeroChunk", {"--chunk", "0"}, 2},
                      BadOptionsCase {"LatencyNotANumber", {"--latency-ms", "16ms"}, 2},
                      BadOptionsCase {"StatusLineAbove100", {"--status-line", "101"}, 2},
                      BadOptionsCase {"StatusLineNotANumber", {"--status-line", "half"}, 2},
                      BadOptionsCase {"BlankDumpZero", {"--blank-dump", "0"}, 2},
                      BadOptionsCase {"EchoErrorEmptyNumber", {"--echo-error", "1,,2"}, 2},
                      BadOptionsCase {"ExtraPromptWithoutValue", {"--extra-prompt"}, 2},
                      BadOptionsCase {"MissingImage", {"--image", "/nonexistent/x.img", "--geometry", "1,1,1"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
