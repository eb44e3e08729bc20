// SPDX-License-Identifier: MIT
// The job runs where the drive's bytes arrive: it goes on while the window's thread is busy,
// and a line typed during a job never slips in between its items.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 2, kHeads = 1, kSectors = 4;

class JobThread : public TDiskFixture {
protected:
    JobThread() : TDiskFixture(kTracks, kHeads, kSectors, 23) {}

    QString Source(const QByteArray &bytes)
    {
        const QString path = work_.filePath("source.bin");
        WriteFile(path, bytes);
        return path;
    }
};

struct BusyCase {
    const char *name;
    int command; // 0 read, 1 write
};

class JobThreadBusy : public JobThread, public testing::WithParamInterface<BusyCase> {};

// The window's thread blocked for a second in the middle of a job, as a slow repaint or a
// native dialog's own loop would: the drive goes on receiving items, and the job ends exact.
TEST_P(JobThreadBusy, GoesOnWhileTheWindowsThreadIsBlocked)
{
    SimDrive drive(DriveArgs({"--latency-ms", "1"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(4 * 512, 3);
    answerer.sourceFile = Source(data);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    const int command = GetParam().command;
    // A read of both tracks at three prompts a sector, a write of two sectors at 1,029.
    FillRange(*window, command == 0 ? TRange{"0", "1", "0", "0", "3"} : TRange{"0", "0", "0", "0", "1"});
    StartJob(*window, command);
    ASSERT_TRUE(WaitUntil([&] { return drive.received().size() > 40; }, 10000));

    const qsizetype before = drive.received().size();
    QThread::msleep(1000); // no event of the window's is handled meanwhile
    const qsizetype after = drive.received().size();
    EXPECT_GT(after, before + 30) << "the job went on without the window";

    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(*window).toStdString();
    EXPECT_EQ(answerer.boxes[0].text, command == 0 ? "Good read" : "Good write");
    EXPECT_EQ(window->JobNow().JobMode, 0);
    if (command == 0) {
        EXPECT_EQ(ReadFile("00_0000.trk"), Sectors(0, 0, 0, kSectors));
        EXPECT_EQ(ReadFile("00_0001.trk"), Sectors(1, 0, 0, kSectors));
    } else {
        QByteArray expected = image_;
        expected.replace(0, 2 * 512, data.left(2 * 512));
        EXPECT_EQ(ReadFile(imagePath_), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobThreadBusy, testing::Values(BusyCase{"Read", 0}, BusyCase{"Write", 1}),
                         [](const testing::TestParamInfo<BusyCase> &info) { return std::string(info.param.name); });

// Once a job has sent an item, a typed line (or Enter T) would add a prompt and shift every
// later item by one: it is not sent, the log says so once, and the line stays in the box.
TEST_F(JobThread, LineTypedDuringAJobIsNotSent)
{
    SimDrive drive(DriveArgs({"--latency-ms", "5"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "1", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return drive.received().contains("r,000,1\r"); }, 10000));

    TypeLine(*window, QStringLiteral("help"));
    EXPECT_EQ(window->Edit1->text(), "help") << "nothing typed is lost";
    TypeLine(*window, QStringLiteral("help"));
    window->Button3->click(); // Enter T
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();

    EXPECT_EQ(answerer.boxes[0].text, "Good read");
    EXPECT_FALSE(drive.received().contains("help")) << drive.received().toStdString();
    EXPECT_EQ(drive.received().count('\x1A'), 1) << "only the Enter T before the job";
    const QString log = LogText(*window);
    EXPECT_EQ(log.count("\nThe line was not sent: a job is running, and Tools > Stop Job (Ctrl+.) ends it\n"), 1)
        << log.toStdString();
    EXPECT_EQ(log.count("Ok\n"), 2 * kSectors) << log.toStdString();
    EXPECT_EQ(ReadFile("00_0000.trk"), Sectors(0, 0, 0, kSectors));
    EXPECT_EQ(ReadFile("00_0001.trk"), Sectors(1, 0, 0, kSectors));

    // Once the job has ended, the line goes out as it stands.
    const qsizetype sent = drive.received().size();
    TypeLine(*window, window->Edit1->text());
    ASSERT_TRUE(WaitUntil([&] { return drive.received().size() > sent; }, 5000));
    EXPECT_EQ(drive.received().mid(sent), "help\r");
    EXPECT_TRUE(window->Edit1->text().isEmpty());
}

// A job armed with the port closed has sent nothing: a line typed once connected goes out,
// and its prompt starts the job, as it always has.
TEST_F(JobThread, LineTypedBeforeAnArmedJobSentAnythingGoesOut)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    FillRange(*window, {"0", "0", "0", "0", "1"});
    StartJob(*window, 0); // the port is closed: nothing goes out
    ASSERT_EQ(window->JobNow().JobMode, 1);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    TypeLine(*window, QStringLiteral("/2"));
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();

    EXPECT_EQ(answerer.boxes[0].text, "Good read");
    EXPECT_TRUE(drive.received().startsWith("/2\rs00000,0\rr,000,1\r")) << drive.received().toStdString();
    EXPECT_FALSE(LogText(*window).contains("not sent")) << LogText(*window).toStdString();
    EXPECT_EQ(ReadFile("00_0000.trk"), Sectors(0, 0, 0, 2));
}

} // namespace
