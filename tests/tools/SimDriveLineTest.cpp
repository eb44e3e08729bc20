// The line itself: reopening the pty, chunked and paced output, a drive that
// stops answering, a hang-up, and the command line's errors.
#include "DriveFixture.h"
#include "DumpReader.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <string>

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
                      BadOptionsCase {"MissingImage", {"--image", "/nonexistent/x.img", "--geometry", "1,1,1"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
