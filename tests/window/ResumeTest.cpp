// SPDX-License-Identifier: MIT
// Read jobs over existing track files, end to end: the sector map beside each file, resume
// after a killed program or bad dumps, and Start never emptying a file without asking. Every
// map is checked with ddrescue's own ddrescuelog.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

constexpr int kTracks = 4, kHeads = 2, kSectors = 16;

// Tracks 1 to 3 of head 1, sectors 5 to F on the first: 11 + 16 + 16 sectors.
const TRange kRange{"1", "3", "1", "5", "F"};
struct TTrack {
    int track, first;
    QString name;
};
const TTrack kFiles[] = {{1, 5, "01_0001.trk"}, {2, 0, "01_0002.trk"}, {3, 0, "01_0003.trk"}};

const QString kResumable = QStringLiteral(" sectors in the existing files of this range: Resume (read only the bad "
                                          "and untried), Overwrite, or Cancel.");

// The commands that read one sector of head 1.
QByteArray ReadCommands(int track, int sector)
{
    return QString("s%1,1\rr,%2,1\rB0,0\r")
        .arg(track, 5, 10, QChar('0'))
        .arg(QString::number(sector, 16).toUpper().rightJustified(3, '0'))
        .toLatin1();
}

std::vector<long long> Span(long long from, long long to)
{
    std::vector<long long> sectors;
    for (long long s = from; s <= to; ++s)
        sectors.push_back(s);
    return sectors;
}

class Resume : public TDiskFixture {
protected:
    Resume() : TDiskFixture(kTracks, kHeads, kSectors, 4321) {}

    QString Path(const QString &name) const { return work_.filePath(name); }
    QByteArray Expected(const TTrack &file) const
    {
        return Sectors(file.track, 1, file.first, kSectors - file.first);
    }

    // A read job through the window, the question answered with choice. Done once the final
    // box has shown; when cancelled, once the question has; with stalledAfter, once the log
    // holds that many stored sectors (the drive has fallen silent), and the window is closed.
    struct TRun {
        std::vector<TBoxSeen> boxes;
        QString log;
        QByteArray rx;
        int jobMode = -1;
    };
    TRun Read(const QStringList &driveArgs, const TRange &range, const QString &choice = {}, int stalledAfter = -1)
    {
        SimDrive drive(DriveArgs(driveArgs));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        answerer.choice = choice;
        EXPECT_TRUE(Connect(*window, drive.portPath()));
        FillRange(*window, range);
        StartJob(*window, 0);
        EXPECT_TRUE(WaitUntil([&] {
            if (stalledAfter >= 0)
                return LogText(*window).count("..Ok") + LogText(*window).count("..Bad") >= stalledAfter;
            for (const TBoxSeen &box : answerer.boxes)
                if (box.buttons.size() == 1 || (choice == "Cancel" && window->JobNow().JobMode == 0))
                    return true;
            return false;
        }, 60000)) << LogText(*window).right(300).toStdString();
        Pump(50);
        window->ShowQueuedNow(); // what the engine queued, shown now rather than at the next refresh
        return {answerer.boxes, LogText(*window), drive.received(), window->JobNow().JobMode};
    }

    void ExpectTrackFilesEqualTheImage()
    {
        for (const TTrack &file : kFiles) {
            EXPECT_EQ(ReadFile(Path(file.name)), Expected(file)) << file.name.toStdString();
            ExpectMap(Path(file.name + ".map"), {}, {});
        }
    }
};

} // namespace

TEST_F(Resume, KilledAtTwentyRandomPointsAndResumedEachTimeGivesTheImage)
{
    std::mt19937 rng(20240611);
    auto run = [&](QProcess &runner, SimDrive &drive) {
        runner.setWorkingDirectory(work_.path());
        runner.start(JobRunnerPath(), {drive.portPath(), kRange.track, kRange.endTrack, kRange.head,
                                              kRange.startSector, kRange.endSector, "Resume"});
        return runner.waitForStarted();
    };
    int midJob = 0;
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // Paced so that the job, about 8 ms a sector, outlasts the kills; unpaced it would be
        // over before the first of them.
        SimDrive drive(DriveArgs({"--baud", "2000000"}));
        QProcess runner;
        ASSERT_TRUE(run(runner, drive));
        // Some kills come while the program starts or asks, most once it has stored a few more sectors.
        const int stored = int(rng() % 5);
        const int delayUs = int(rng() % 8000);
        QByteArray log;
        WaitUntil([&] {
            log += runner.readAllStandardOutput();
            return log.count("Ok\r\n") >= stored || runner.state() == QProcess::NotRunning;
        }, 60000);
        QThread::usleep(delayUs);
        if (runner.state() != QProcess::NotRunning)
            runner.kill(); // SIGKILL; TerminateProcess on Windows
        ASSERT_TRUE(runner.state() == QProcess::NotRunning || runner.waitForFinished());

        // No map claims a sector its file does not hold, and every track file has its map.
        bool partial = false;
        for (const TTrack &file : kFiles) {
            const QString map = Path(file.name + ".map");
            if (!QFile::exists(map)) {
                EXPECT_FALSE(QFile::exists(Path(file.name))) << file.name.toStdString() << " without its map";
                continue;
            }
            ExpectMapAccepted(map);
            EXPECT_EQ(MapSectors(map, "-"), std::vector<long long>{});
            const QByteArray bytes = QFile::exists(Path(file.name)) ? ReadFile(Path(file.name)) : QByteArray();
            const std::vector<long long> good = MapSectors(map, "+");
            for (long long s : good)
                ASSERT_EQ(bytes.mid(s * 512, 512), Sectors(file.track, 1, file.first + int(s), 1))
                    << file.name.toStdString() << " sector " << s << " is claimed but not held";
            partial = partial || (!good.empty() && good.size() < std::size_t(kSectors - file.first));
        }
        midJob += partial;
    }
    RecordProperty("kills_mid_track", midJob);

    SimDrive drive(DriveArgs());
    QProcess runner;
    ASSERT_TRUE(run(runner, drive));
    ASSERT_TRUE(runner.waitForFinished(60000));
    EXPECT_EQ(runner.exitCode(), 0);
    ExpectTrackFilesEqualTheImage();
}

TEST_F(Resume, AfterBadDumpsReadsOnlyTheBadAndUntriedSectors)
{
    // Bad dumps: job sectors 2, 14, 30 and 31 (track 1 sector 6, track 2 sector 2, track 3
    // sectors 2 and 3); the drive falls silent after 38 sectors: Ctrl-Z, "/2", three items each.
    const TRun first = Read({"--corrupt-dump", "2", "--short-dump", "14", "--empty-dump", "30", "--garble-dump",
                             "31", "--stop-after", QString::number(2 + 3 * 38)},
                            kRange, {}, 38);
    EXPECT_TRUE(first.boxes.empty());
    ExpectMap(Path("01_0001.trk.map"), {1}, {});
    ExpectMap(Path("01_0002.trk.map"), {2}, {});
    ExpectMap(Path("01_0003.trk.map"), {2, 3}, Span(11, 15));
    EXPECT_EQ(ReadFile(Path("01_0003.trk")).size(), 11 * 512);

    const TRun resume = Read({}, kRange, "Resume");
    ASSERT_EQ(resume.boxes.size(), 2u);
    EXPECT_EQ(resume.boxes[0].text, "34 good, 4 bad, 5 untried" + kResumable);
    EXPECT_EQ(resume.boxes[0].buttons, (QStringList{"&Overwrite", "&Resume", "Cancel"}));
    EXPECT_EQ(resume.boxes[0].title, "Read");
    EXPECT_EQ(resume.boxes[1].text, "Good read");

    // Nothing but the bad and untried sectors is read again, each at its own offset.
    QByteArray expected = "\x1A/2\r" + ReadCommands(1, 6) + ReadCommands(2, 2) + ReadCommands(3, 2) + ReadCommands(3, 3);
    for (int s = 11; s <= 15; ++s)
        expected += ReadCommands(3, s);
    EXPECT_EQ(resume.rx, expected + "s00003,1\r");
    EXPECT_TRUE(resume.log.startsWith("Read track:00001 head:1 sector:006..Ok\nRead track:00002 head:1 sector:002..Ok\n"))
        << resume.log.left(200).toStdString();
    ExpectTrackFilesEqualTheImage();
}

TEST_F(Resume, ExistingTrackFilesAreNeverEmptiedWithoutAsking)
{
    const TRange track1{"1", "1", "1", "5", "F"}; // 11 sectors of one track
    const QString name = "01_0001.trk";
    const QByteArray old = MakeRandomBytes(3 * 512, 5);
    const QByteArray image = Sectors(1, 1, 5, 11);
    auto fullRead = [&] { Read({}, track1); };
    struct Case {
        const char *name;
        std::function<void()> before;
        TRange range;
        QString choice;
        QString question; // empty: none is asked
        QStringList buttons; // sorted
        QByteArray file;  // the track file afterwards
        QByteArray rx;    // what the drive received, Enter T's Ctrl-Z first
    };
    QByteArray wholeRead = "\x1A/2\r";
    for (int s = 5; s <= 15; ++s)
        wholeRead += ReadCommands(1, s);
    wholeRead += "s00001,1\r";
    const Case cases[] = {
        {"a track file without a map, cancelled", [&] { WriteFile(Path(name), old); }, track1, "Cancel",
         "Existing files of this range cannot be resumed (01_0001.trk: no sector map): Overwrite, or Cancel.",
         {"&Overwrite", "Cancel"}, old, "\x1A"},
        {"a track file without a map, overwritten", [&] { WriteFile(Path(name), old); }, track1, "Overwrite",
         "Existing files of this range cannot be resumed (01_0001.trk: no sector map): Overwrite, or Cancel.",
         {"&Overwrite", "Cancel"}, image, wholeRead},
        {"a file laid out from another sector, overwritten", fullRead, {"1", "1", "1", "0", "F"}, "Overwrite",
         "Existing files of this range cannot be resumed (01_0001.trk: its map puts sector 005 of track 00001 head 1 "
         "at offset 0, this range sector 000 of track 00001 head 1): Overwrite, or Cancel.",
         {"&Overwrite", "Cancel"}, Sectors(1, 1, 0, 16), {}},
        {"a map whose track file is gone", [&] { fullRead(); QFile::remove(Path(name)); }, track1, {}, {}, {},
         image, wholeRead},
        {"every sector already good, resumed", fullRead, track1, "Resume", "11 good, 0 bad, 0 untried" + kResumable,
         {"&Overwrite", "&Resume", "Cancel"}, image, "\x1A/2\rs00001,1\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTrackFiles();
        c.before();
        const TRun run = Read({}, c.range, c.choice);
        ASSERT_FALSE(run.boxes.empty());
        if (c.question.isEmpty()) {
            EXPECT_EQ(run.boxes[0].text, "Good read");
        } else {
            EXPECT_EQ(run.boxes[0].text, c.question);
            EXPECT_EQ(run.boxes[0].icon, QMessageBox::Question);
            EXPECT_EQ(run.boxes[0].buttons, c.buttons);
        }
        EXPECT_EQ(ReadFile(Path(name)), c.file);
        if (!c.rx.isEmpty()) {
            EXPECT_EQ(run.rx, c.rx);
        }
        if (c.choice == "Cancel") {
            EXPECT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.jobMode, 0);
            EXPECT_TRUE(run.log.endsWith("T>")) << "the log is not cleared";
            EXPECT_FALSE(QFile::exists(Path(name + ".map")));
        } else {
            EXPECT_EQ(run.boxes.back().text, "Good read");
            ExpectMap(Path(name + ".map"), {}, {});
        }
    }
}
