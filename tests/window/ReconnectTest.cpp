// SPDX-License-Identifier: MIT
// A line that hangs up mid-job and comes back under the same name with a drive on it, as a
// re-plugged adapter does: the window opens it again by itself, the job pauses once and resumes
// once from the start of its sector, and it ends byte-exact.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "ReconnectLine.h"
#include "link/SerialLink.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 2, kHeads = 1, kSectors = 6;

struct TCut {
    const char *name;
    int command;     // 0 read, 1 write
    int hangupAfter; // the drive's items before it hangs up, the last one answered
    const char *resumed; // the log's line when the job goes on
};
// Enter T's Ctrl-Z and the level command come first; a sector written is 1,029 items, its
// level command and "w" last.

class Reconnect : public TDiskFixture, public testing::WithParamInterface<TCut> {
protected:
    Reconnect() : TDiskFixture(kTracks, kHeads, kSectors, 57) {}
};

class LostPort : public TDiskFixture {
protected:
    LostPort() : TDiskFixture(kTracks, kHeads, kSectors, 57) {}
};

} // namespace

TEST_P(Reconnect, TheJobPausesAndGoesOnFromTheStartOfItsSector)
{
    const TCut cut = GetParam();
    TReconnectLine line(work_.path());
    auto first = line.Start(DriveArgs({"--hangup-after", QString::number(cut.hangupAfter)}));
    auto window = MakeWindow(line.Port());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(kTracks * kSectors * 512, 12);
    answerer.sourceFile = work_.filePath("source.bin");
    WriteFile(answerer.sourceFile, data);
    ASSERT_TRUE(Connect(*window, line.Port()));
    FillRange(*window, {"0", "1", "0", "0", "5"});
    StartJob(*window, cut.command);

    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).contains("Korvane opens it again once it is back"); }, 30000))
        << LogText(*window).toStdString();
    line.Unplug();
    EXPECT_TRUE(window->JobPausedNow());
    EXPECT_TRUE(window->windowTitle().contains("waiting for port")) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->btnDisconnect->isEnabled()) << "Disconnect stops waiting";
    Pump(1500); // a few tries at a path whose drive is gone
    first.reset();
    const auto second = line.Start(DriveArgs());

    const QString done = cut.command == 0 ? QStringLiteral("Good read") : QStringLiteral("Good write");
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(*window).toStdString();
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.boxes[0].text.toStdString();
    EXPECT_EQ(answerer.boxes[0].text, done) << LogText(*window).toStdString();
    const QString log = LogText(*window);
    EXPECT_EQ(log.count("\nPaused: "), 1) << log.toStdString();
    EXPECT_EQ(log.count("\nResumed: " + QString(cut.resumed) + "\n"), 1) << log.toStdString();
    EXPECT_EQ(log.count(" is back\n"), 1) << log.toStdString();
    EXPECT_TRUE(window->SerialLink1->PortConnected());

    if (cut.command == 0) {
        for (int track = 0; track < kTracks; ++track)
            EXPECT_EQ(ReadFile(work_.filePath(QString("00_%1.trk").arg(track, 4, 10, QChar('0')))),
                      Sectors(track, 0, 0, kSectors))
                << "track " << track;
    } else {
        const QByteArray image = ReadFile(imagePath_);
        for (int k = 0; k < kTracks * kSectors; ++k)
            EXPECT_EQ(image.mid(k * 512, 512), data.mid(k * 512, 512)) << "sector " << k << " written whole\n"
                                                                      << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Reconnect, Reconnect,
                         testing::Values(
                             // The display of sector 2 goes unanswered.
                             TCut{"MidRead", 0, 10, "the read job goes on from track 00000 head 0 sector 002"},
                             TCut{"MidWrite", 1, 400, "the write job writes track 00000 head 0 sector 000 again"},
                             // The drive never acts on sector 0's "w": it is written again.
                             TCut{"WriteCommandUnanswered", 1, 2 + 1029 - 1,
                                  "the write job writes track 00000 head 0 sector 000 again"}),
                         [](const testing::TestParamInfo<TCut> &info) { return std::string(info.param.name); });

// With reopening off nothing is tried: the box names the next step, which is the user's.
TEST_F(LostPort, WithReopenOffTheBoxSaysToConnectAgain)
{
    SimDrive drive(DriveArgs({"--hangup-after", "10"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    if (window->ReopenPort1->isChecked())
        window->ReopenPort1->trigger();
    ASSERT_FALSE(window->ReopenPort1->isChecked());
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "1", "0", "0", "5"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();
    EXPECT_EQ(answerer.boxes[0].title, "Port Lost");
    EXPECT_EQ(answerer.boxes[0].text, "Connection to port " + drive.portPath()
                                          + " lost; connect again when the port is back, and the paused job goes on "
                                            "from the start of its sector. Tools > Reopen a Lost Port opens it by itself.");
    EXPECT_TRUE(window->JobPausedNow());
    EXPECT_TRUE(window->btnConnect->isEnabled());
}
