// SPDX-License-Identifier: MIT
// Read jobs end to end: the window, the serial link and the simulated drive on a pty; the
// track files must equal the drive image byte for byte.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"

#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 4, kHeads = 2, kSectors = 8;

class ReadJob : public TDiskFixture {
protected:
    ReadJob() : TDiskFixture(kTracks, kHeads, kSectors, 1234) {}

    // Runs a read of tracks 1-3, head 1, from sector 5 to 7: 3 + 8 + 8 sectors.
    void RunJob(SimDrive &drive, TModalAnswerer &answerer, TMainForm &window)
    {
        ASSERT_TRUE(Connect(window, drive.portPath()));
        FillRange(window, {"1", "3", "1", "5", "7"});
        StartJob(window, 0);
        ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(window).toStdString();
    }

    QByteArray Expected(int track, int firstSector) const
    {
        return Sectors(track, 1, firstSector, kSectors - firstSector);
    }

    // Each track file equals the image, and its map beside it says so.
    void ExpectTrackFiles() const
    {
        EXPECT_EQ(ReadFile(work_.filePath("01_0001.trk")), Expected(1, 5));
        EXPECT_EQ(ReadFile(work_.filePath("01_0002.trk")), Expected(2, 0));
        EXPECT_EQ(ReadFile(work_.filePath("01_0003.trk")), Expected(3, 0));
        EXPECT_FALSE(QFile::exists(work_.filePath("01_0004.trk")));
        for (const char *name : {"01_0001.trk.map", "01_0002.trk.map", "01_0003.trk.map"})
            ExpectMap(work_.filePath(name), {}, {});
        EXPECT_EQ(MapSectors(work_.filePath("01_0001.trk.map"), "+"), (std::vector<long long>{0, 1, 2}));
    }
};

} // namespace

TEST_F(ReadJob, ThreeTracksFromMidTrackEqualTheImage)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    // The job's log lines and fields are shown in batches; the final box must find them shown.
    QString logAtBox, sectorAtBox;
    answerer.onBox = [&](const TBoxSeen &) {
        logAtBox = LogText(*window);
        sectorAtBox = window->edStartSector->text();
    };
    RunJob(drive, answerer, *window);

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Good read");
    EXPECT_EQ(answerer.boxes[0].title, "Read");
    EXPECT_EQ(answerer.boxes[0].detail, "Finished: 19 sectors, 19 good, 0 bad, 0 untried");
    EXPECT_TRUE(logAtBox.contains("Read track:00003 head:1 sector:007..Ok")) << logAtBox.right(200).toStdString();
    EXPECT_EQ(sectorAtBox, "007");
    ExpectTrackFiles();

    QStringList expected;
    for (const auto &[track, first] : {std::pair{1, 5}, {2, 0}, {3, 0}})
        for (int s = first; s < kSectors; ++s)
            expected << QString("Read track:%1 head:1 sector:%2..Ok")
                            .arg(track, 5, 10, QChar('0'))
                            .arg(QString::number(s, 16).toUpper().rightJustified(3, '0'));
    // The seek after the last sector goes out too, with no progress line: what the drive
    // answers once the job has ended is shown as console output on a line of its own.
    const QStringList log = LogText(*window).split('\n');
    ASSERT_GE(log.size(), expected.size() + 1);
    EXPECT_EQ(log.mid(0, expected.size()), expected);
    EXPECT_TRUE(log[expected.size()].startsWith("s00003,1")) << log[expected.size()].toStdString();
    EXPECT_EQ(window->edTrack->text(), "00003");
    EXPECT_EQ(window->edEndTrack->text(), "00003");
    EXPECT_EQ(window->edStartSector->text(), "007");
    EXPECT_EQ(window->JobNow().JobMode, 0);

    // What the drive received: "/2", then seek, read and display per sector, one per prompt.
    const QByteArray rx = drive.received();
    EXPECT_TRUE(rx.startsWith("\x1A/2\rs00001,1\rr,005,1\rB0,0\rs00001,1\rr,006,1\r")) << rx.left(60).toStdString();
    EXPECT_TRUE(rx.contains("s00002,1\rr,000,1\rB0,0\r"));
    EXPECT_TRUE(rx.endsWith("r,007,1\rB0,0\rs00003,1\r"));
}

TEST_F(ReadJob, OutputSplitAtRandomPointsGivesTheSameFiles)
{
    for (const QStringList &extra : {QStringList{"--chunk", "random:1-9", "--seed", "3", "--gap-us", "30"},
                                     QStringList{"--chunk", "random:1-9", "--seed", "4", "--gap-us", "30", "--cr-only"},
                                     QStringList{"--cr-only"}}) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        RemoveTrackFiles();
        SimDrive drive(DriveArgs(extra));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        RunJob(drive, answerer, *window);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, "Good read");
        ExpectTrackFiles();
    }
}

TEST_F(ReadJob, BadDumpsAreReportedAndKeepEverySectorAtItsOffset)
{
    SimDrive drive(DriveArgs({"--corrupt-dump", "2", "--short-dump", "4"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "4"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000));

    EXPECT_EQ(answerer.boxes[0].text, "Read done: 2 bad sectors");
    const QStringList lines = LogText(*window).split('\n');
    ASSERT_GE(lines.size(), 6);
    for (int s = 0; s < 5; ++s)
        EXPECT_TRUE(lines[s].endsWith(s == 1   ? "..Bad (row 26 holds a character that is no digit)"
                                      : s == 3 ? "..Bad (the dump ends after 16 rows)"
                                               : "..Ok"))
            << lines[s].toStdString();

    QByteArray expected;
    for (int s = 0; s < 5; ++s)
        expected += (s == 1 || s == 3) ? QByteArray(512, '\0') : Sectors(0, 0, s, 1);
    EXPECT_EQ(ReadFile(work_.filePath("00_0000.trk")), expected);
    ExpectMap(work_.filePath("00_0000.trk.map"), {1, 3}, {});
}

TEST_F(ReadJob, RefusedSetUpSendsNothingAndArmsNothing)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    window->AppendLog("kept\r\n");
    FillRange(*window, {"1g", "1g", "0", "0", "0"});
    window->cbCommand->setCurrentIndex(0);
    window->Button4->setEnabled(true);
    window->Button4->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              "Start track \"1g\" is not a hexadecimal number of 1 to 8 digits up to 7FFFFFFF.");
    EXPECT_EQ(window->JobNow().JobMode, 0);
    EXPECT_TRUE(LogText(*window).startsWith("kept")) << "the log is not cleared";
    Pump(200);
    EXPECT_EQ(drive.received(), QByteArray()) << "nothing reaches the drive";
    EXPECT_FALSE(QFile::exists(work_.filePath("00_0000.trk")));
}

TEST_F(ReadJob, StartWithoutCommandAsksForOne)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    window->Button3->click();
    window->Button4->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Select command!");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(WaitUntil([&] { return drive.received() == QByteArray("\x1A/2\r"); }));
    EXPECT_EQ(window->JobNow().JobMode, 0);
}

// Moving on to the next track starts that track at sector 0; the field still shows the sector
// read last, not the one before the new track's first.
TEST_F(ReadJob, TrackChangeLeavesTheLastSectorReadInTheSectorField)
{
    // Items: Ctrl-Z, "/2", seek, read, display of track 1's sector 7; the seek of track 2 goes unanswered.
    SimDrive drive(DriveArgs({"--stop-after", "5"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"1", "2", "1", "7", "7"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return window->edTrack->text() == "00002"; })) << LogText(*window).toStdString();
    Pump(100);
    EXPECT_EQ(window->edStartSector->text(), "007");
    EXPECT_TRUE(answerer.boxes.empty());
}

// A track file that cannot be made mid-job ends the job at once and says what was kept.
TEST_F(ReadJob, TrackFileThatCannotBeMadeEndsTheJobNamingIt)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    // A folder where the second track's map is written first: that file cannot be created.
    ASSERT_TRUE(QDir(work_.path()).mkdir("01_0002.trk.map.tmp"));
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"1", "2", "1", "6", "7"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.boxes[0].text.contains("01_0002.trk.map.tmp")) << answerer.boxes[0].text.toStdString();
    EXPECT_TRUE(answerer.boxes[0].text.contains("the read job stopped with 2 sectors stored"))
        << answerer.boxes[0].text.toStdString();
    EXPECT_EQ(answerer.boxes[0].title, "Read");
    EXPECT_EQ(answerer.boxes[0].detail, "Failed: 10 sectors, 2 good, 0 bad, 8 untried");
    EXPECT_EQ(window->JobNow().JobMode, 0);
    EXPECT_EQ(ReadFile(work_.filePath("01_0001.trk")), Expected(1, 6));
    QDir(work_.path()).rmdir("01_0002.trk.map.tmp");
}

// Start while a job runs asks first; anything but Yes leaves the running one, its track file
// and the drive untouched, and Yes waits for the job to stop.
TEST_F(ReadJob, StartDuringAJobAsksAndOnlyYesRestarts)
{
    // Items: Ctrl-Z, "/2", seek, read, display: the job then waits for an answer that never comes.
    SimDrive drive(DriveArgs({"--stop-after", "5"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "7"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().SectorsLeft == 7; })) << LogText(*window).toStdString();
    Pump(100);
    const QByteArray sent = drive.received();
    const QByteArray stored = ReadFile(work_.filePath("00_0000.trk"));
    ASSERT_EQ(stored.size(), 512);

    for (const QString &choice : {QString(), QStringLiteral("&No")}) {
        answerer.choice = choice;
        window->Button4->click();
        ASSERT_FALSE(answerer.boxes.empty());
        EXPECT_EQ(answerer.boxes.back().text, "A job is running. Stop it and start the new one?");
        EXPECT_EQ(answerer.boxes.back().icon, QMessageBox::Question);
        Pump(100);
        EXPECT_EQ(window->JobNow().JobMode, 1);
        EXPECT_EQ(window->JobNow().SectorsLeft, 7);
        EXPECT_EQ(drive.received(), sent) << "nothing sent";
        EXPECT_EQ(ReadFile(work_.filePath("00_0000.trk")), stored) << "the track file is kept";
    }
    // Yes asks the job to stop; the new one waits for it. The drive stays silent, so the job
    // waits too, and Stop Job, the user's last word, ends it without the new one.
    window->DriveSilenceMs = 300;
    answerer.choice = QStringLiteral("&Yes");
    window->Button4->click();
    EXPECT_EQ(answerer.boxes.size(), 3u) << "no set-up before the job has stopped";
    EXPECT_TRUE(window->JobNow().StopRequested);
    EXPECT_EQ(window->JobNow().JobMode, 1);
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).contains("The drive has not answered"); }, 10000));
    EXPECT_TRUE(LogText(*window).contains("\nRestart: the new job starts once this one has stopped\n"))
        << LogText(*window).toStdString();
    window->StopJob1->trigger();
    Pump(200);
    EXPECT_EQ(window->JobNow().JobMode, 0);
    ASSERT_EQ(answerer.boxes.size(), 4u) << "nothing new was set up";
    EXPECT_EQ(answerer.boxes[3].text, "Read stopped") << "Stop Job, not the restart, ended it";
    EXPECT_EQ(drive.received(), sent) << "nothing sent";
    EXPECT_EQ(ReadFile(work_.filePath("00_0000.trk")), stored);
}
