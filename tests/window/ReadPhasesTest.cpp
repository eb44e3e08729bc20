// SPDX-License-Identifier: MIT
// A read with skip-ahead in phases (copy, trim, scrape), through the window, the link and the
// simulated drive: each damage pattern costs few failed reads before every good sector is held,
// every good sector is the image's, and the maps, checked by ddrescuelog, name exactly the bad.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "DriveReads.h"
#include "ReadOptionsSetter.h"
#include "common/MapCheck.h"
#include "transfer/RangeMap.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// Five tracks of 50 sectors of head 0: the 250-sector range.
constexpr int kTracks = 5, kSectors = 50;
const TRange kRange{"0", "4", "0", "0", "31"};

using TSector = std::pair<int, int>; // track, sector
using TSectors = std::vector<TSector>;

TSectors Stretch(int track, int first, int last)
{
    TSectors sectors;
    for (int s = first; s <= last; ++s)
        sectors.emplace_back(track, s);
    return sectors;
}

struct TDamage {
    const char *name;
    TSectors bad;
    int stretches;
};

const TDamage kDamage[] = {
    {"a stretch of 30 sectors", Stretch(2, 10, 39), 1},
    {"10 single sectors", {{0, 7}, {0, 31}, {1, 3}, {1, 22}, {1, 45}, {2, 17}, {3, 0}, {3, 38}, {4, 12}, {4, 49}}, 10},
    {"a dead track", Stretch(2, 0, kSectors - 1), 1},
};

QString TrackName(int track)
{
    return QString("00_%1.trk").arg(track, 4, 10, QChar('0'));
}

// The failed reads the drive received before every good sector had been read, and before 90 %
// of them had: a good sector of this drive reads at its first try.
struct TFailedReads {
    int untilAll = 0, untilNinetyPercent = 0;
};

TFailedReads CountFailedReads(const QStringList &reads, const TSectors &bad)
{
    std::set<QString> damaged;
    for (const auto &[track, sector] : bad)
        damaged.insert(QString("%1:%2").arg(track).arg(sector));
    const int goodSectors = kTracks * kSectors - static_cast<int>(damaged.size());
    std::set<QString> held;
    TFailedReads counts;
    int failed = 0;
    bool ninety = false;
    for (const QString &read : reads) {
        if (int(held.size()) == goodSectors)
            break;
        if (damaged.count(read)) {
            ++failed;
            continue;
        }
        held.insert(read);
        if (!ninety && held.size() * 10 >= goodSectors * 9u) {
            ninety = true;
            counts.untilNinetyPercent = failed;
        }
    }
    counts.untilAll = failed;
    return counts;
}

// ddrescue's map text of a track of the range, one status a sector.
QByteArray MapText(int track, const QString &statuses)
{
    QByteArray text = QString("# Holds track 0x%1 head 0x0 from sector 0x000 at offset 0, 512 bytes a sector\n"
                              "0x00000000  ?  1\n")
                          .arg(track, 5, 16, QChar('0'))
                          .toLatin1();
    for (int first = 0; first < statuses.size();) {
        int end = first;
        while (end < statuses.size() && statuses[end] == statuses[first])
            ++end;
        text += QString("0x%1  0x%2  %3\n").arg(first * 512, 0, 16).arg((end - first) * 512, 0, 16).arg(statuses[first]).toLatin1();
        first = end;
    }
    return text;
}

class ReadPhases : public TDiskFixture {
protected:
    ReadPhases() : TDiskFixture(kTracks, 1, kSectors, 1357) {}

    struct TRun {
        QString box, log;
        QStringList reads;
        QString title, detail; // the end box's
    };
    // A read of the range skipping after one bad sector, the existing files' question answered
    // with choice; stopAt: the log line on which Stop Job is pressed, when the job stops there.
    TRun Read(const TSectors &bad, const QString &choice = {}, const QString &stopAt = {}, const QStringList &extra = {})
    {
        QStringList args = extra;
        for (const auto &[track, sector] : bad)
            args << "--weak-sector" << QString("%1,0,%2").arg(track).arg(sector);
        SimDrive drive(DriveArgs(args));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        answerer.choice = choice;
        SetReadOption(*window, "SkipAfter", skipAfter_);
        SetReadOption(*window, "RetryCount", retries_);
        EXPECT_TRUE(Connect(*window, drive.portPath()));
        FillRange(*window, kRange);
        StartJob(*window, 0);
        const auto done = [&] {
            for (const TBoxSeen &box : answerer.boxes)
                if (box.buttons.size() == 1)
                    return true;
            return false;
        };
        if (!stopAt.isEmpty()) {
            EXPECT_TRUE(WaitUntil([&] { return LogText(*window).contains(stopAt) || done(); }, 120000));
            window->StopJob1->trigger();
            EXPECT_TRUE(WaitUntil([&] { return window->JobNow().JobMode == 0; }, 30000));
        } else {
            EXPECT_TRUE(WaitUntil(done, 120000)) << LogText(*window).right(400).toStdString();
        }
        Pump(50);
        window->ShowQueuedNow(); // what the engine queued, shown now rather than at the next refresh
        TRun run{{}, LogText(*window), ReadsReceived(drive.received()), {}, {}};
        for (const TBoxSeen &box : answerer.boxes)
            if (box.buttons.size() == 1) {
                run.box = box.text;
                run.title = box.title;
                run.detail = box.detail;
            }
        return run;
    }

    // Every track file holds the image's bytes where the drive reads well and zeros where it
    // does not, and its map names exactly those as bad, nothing untried.
    void ExpectTracksStored(const TSectors &bad)
    {
        for (int track = 0; track < kTracks; ++track) {
            QByteArray expected;
            std::vector<long long> badHere;
            for (int s = 0; s < kSectors; ++s) {
                const bool isBad = std::find(bad.begin(), bad.end(), TSector{track, s}) != bad.end();
                expected += isBad ? QByteArray(512, '\0') : Sectors(track, 0, s, 1);
                if (isBad)
                    badHere.push_back(s);
            }
            EXPECT_EQ(ReadFile(work_.filePath(TrackName(track))), expected) << "track " << track;
            ExpectMap(work_.filePath(TrackName(track) + ".map"), badHere, {});
        }
    }

    int retries_ = 0;   // Read Options' retries for the next Read
    int skipAfter_ = 1; // and its bad sectors in a row before a skip

    void WriteTrack(int track, const QString &statuses)
    {
        QByteArray bytes;
        for (int s = 0; s < kSectors; ++s)
            bytes += statuses[s] == '+' ? Sectors(track, 0, s, 1) : QByteArray(512, '\0');
        for (const auto &[name, content] : {std::pair{TrackName(track), bytes}, std::pair{TrackName(track) + ".map", MapText(track, statuses)}}) {
            QFile file(work_.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }
};

} // namespace

// Each damage pattern: at most one failed read a stretch until 90 % of the good sectors are
// held, two a stretch and one more until all are; each sector read once, none twice.
TEST_F(ReadPhases, EachDamageCostsFewFailedReadsBeforeEveryGoodSectorIsHeld)
{
    for (const TDamage &damage : kDamage) {
        SCOPED_TRACE(damage.name);
        RemoveTrackFiles();
        const TRun run = Read(damage.bad);
        EXPECT_EQ(run.box, QString("Read done: %1 bad sectors").arg(damage.bad.size()));
        ExpectTracksStored(damage.bad);

        const TFailedReads failed = CountFailedReads(run.reads, damage.bad);
        EXPECT_LE(failed.untilNinetyPercent, damage.stretches) << run.reads.join(' ').toStdString();
        EXPECT_LE(failed.untilAll, 2 * damage.stretches + 1) << run.reads.join(' ').toStdString();
        RecordProperty(std::string(damage.name) + " failed reads until all good", failed.untilAll);
        RecordProperty(std::string(damage.name) + " failed reads until 90%", failed.untilNinetyPercent);
        EXPECT_EQ(run.reads.size(), kTracks * kSectors) << run.reads.join(' ').toStdString();
        EXPECT_EQ(int(std::set<QString>(run.reads.begin(), run.reads.end()).size()), kTracks * kSectors);
        EXPECT_TRUE(run.log.contains("\nTrimming: ")) << run.log.toStdString();
    }
}

// The stretch of 30: the copy phase's failure at 0A leaves the rest of the track, the trim reads
// 31 back to 28 (a failure) and 0B (a failure), and the 27 between are scraped.
TEST_F(ReadPhases, PhasesAreNamedInTheLog)
{
    const TRun run = Read(kDamage[0].bad);
    EXPECT_TRUE(run.log.contains("\nSkipped track 00002 head 0 sectors 00B to 031 (39) after 1 bad in a row\n"))
        << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("\nTrimming: 1 stretch, 39 sectors untried\n")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("\nScraping: 27 sectors\n")) << run.log.toStdString();
    QStringList expected;
    for (int s = 49; s >= 39; --s)
        expected << QString("2:%1").arg(s);
    expected << "2:11";
    for (int s = 12; s <= 38; ++s)
        expected << QString("2:%1").arg(s);
    EXPECT_EQ(run.reads.mid(run.reads.size() - expected.size()), expected);
}

// Maps left in the middle of a phase: Resume goes on in that phase, reading only what it has
// left, after the copy phase has read the tracks without a file.
TEST_F(ReadPhases, ResumeGoesOnInThePhaseTheMapsShow)
{
    const QString good10 = QString(10, '+'), good10end = QString(10, '+');
    struct Case {
        const char *name;
        QString track2;           // the statuses of track 2's map
        std::vector<int> reads;   // of track 2, in order
    } cases[] = {
        {"untried beside the copy phase's failure", good10 + "*" + QString(39, '?'), {}},
        {"the far edge trimmed", good10 + "*" + QString(28, '?') + "-" + good10end, {}},
        {"halfway through the scrape", good10 + QString(10, '-') + QString(19, '/') + "-" + good10end, {}},
    };
    for (int s = 49; s >= 39; --s)
        cases[0].reads.push_back(s);
    cases[0].reads.push_back(11);
    for (int s = 12; s <= 38; ++s)
        cases[0].reads.push_back(s);
    cases[1].reads.push_back(11);
    for (int s = 12; s <= 38; ++s)
        cases[1].reads.push_back(s);
    for (int s = 20; s <= 38; ++s)
        cases[2].reads.push_back(s);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTrackFiles();
        WriteTrack(2, c.track2);
        const TRun run = Read(kDamage[0].bad, "Resume");
        EXPECT_EQ(run.box, "Read done: 30 bad sectors");
        ExpectTracksStored(kDamage[0].bad);
        QStringList expected;
        for (int track : {0, 1, 3, 4})
            for (int s = 0; s < kSectors; ++s)
                expected << QString("%1:%2").arg(track).arg(s);
        for (int s : c.reads)
            expected << QString("2:%1").arg(s);
        EXPECT_EQ(run.reads, expected);
    }
}

// Stop Job during the trim or the scrape leaves maps a Resume finishes as one read would.
TEST_F(ReadPhases, StoppedInAPhaseAndResumedEndsAsOneRead)
{
    for (const char *stopAt : {"\nTrimming: ", "\nScraping: "}) {
        SCOPED_TRACE(stopAt);
        RemoveTrackFiles();
        // Failed reads answered late, so that the stop comes while the phase goes on.
        const TRun stopped = Read(kDamage[2].bad, {}, stopAt, {"--weak-delay-ms", "40"});
        const TRun resumed = Read(kDamage[2].bad, "Resume");
        EXPECT_EQ(resumed.box, "Read done: 50 bad sectors");
        ExpectTracksStored(kDamage[2].bad);
        // No sector read well is read again.
        for (const QString &read : resumed.reads)
            EXPECT_TRUE(read.startsWith("2:") || !stopped.reads.contains(read)) << read.toStdString();
    }
}

// The retry passes come after the scrape, over every sector the phases left bad: sectors that
// fail once each read well at the first retry.
TEST_F(ReadPhases, RetriesFollowTheScrape)
{
    QStringList weak;
    for (const auto &[track, sector] : kDamage[0].bad)
        weak << "--weak-sector" << QString("%1,0,%2,1").arg(track).arg(sector);
    retries_ = 2;
    const TRun run = Read({}, {}, {}, weak);
    EXPECT_EQ(run.box, "Good read");
    const qsizetype scrape = run.log.indexOf("\nScraping: 27 sectors\n");
    EXPECT_GE(scrape, 0) << run.log.toStdString();
    EXPECT_GT(run.log.indexOf("\nRetry pass 1 of 2: 30 bad sectors\n"), scrape) << run.log.toStdString();
    EXPECT_FALSE(run.log.contains("Retry pass 2")) << run.log.toStdString();
    ExpectTracksStored({});
}

// A run of bad sectors is of sectors read one after the other on one track. A Resume passes
// over the good sectors between a bad one on track 1 and one on track 3: with skipping after 2,
// neither run reaches 2, so the copy phase reads on from track 3's bad sector.
TEST_F(ReadPhases, ARunOfBadSectorsEndsWhereThePassLeavesItsTrackOrSkipsSectors)
{
    const QString good(kSectors, '+');
    for (int track : {0, 2, 4})
        WriteTrack(track, good);
    WriteTrack(1, QString(good).replace(20, 1, '?'));
    WriteTrack(3, QString(7, '+') + QString(kSectors - 7, '?'));
    skipAfter_ = 2;
    const TRun run = Read({{1, 20}, {3, 7}}, "Resume");
    QStringList expected{"1:20"};
    for (int s = 7; s < kSectors; ++s)
        expected << QString("3:%1").arg(s);
    EXPECT_EQ(run.reads, expected);
    EXPECT_FALSE(run.log.contains("Skipped track")) << run.log.toStdString();
    ExpectTracksStored({{1, 20}, {3, 7}});
}

// Stop Job in any phase ends the read with a box that says it stopped and counts the range's
// sectors as its maps on disk hold them, the tracks not reached untried.
TEST_F(ReadPhases, AStopInEachPhaseSaysStoppedWithTheCounts)
{
    const struct {
        const char *stopAt;
        int retries;
    } cases[] = {{"Read track:00001 head:0 sector:005", 0}, {"\nTrimming: ", 0}, {"\nScraping: ", 0}, {"\nRetry pass 1 of 1: ", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stopAt);
        RemoveTrackFiles();
        retries_ = c.retries;
        // Failed reads answered late, so that the stop comes while the phase goes on.
        const TRun run = Read(kDamage[2].bad, {}, c.stopAt, {"--weak-delay-ms", "40"});
        EXPECT_TRUE(run.log.contains(c.stopAt)) << run.log.toStdString();
        EXPECT_EQ(run.title, "Read");
        EXPECT_EQ(run.box, "Read stopped");
        const TRangeMap onDisk = RangeMapFromFolder(work_.filePath(TrackName(0) + ".map").toStdString());
        const std::int64_t all = kTracks * kSectors;
        EXPECT_EQ(run.detail, QString("Stopped: %1 sectors, %2 good, %3 bad, %4 untried")
                                  .arg(all)
                                  .arg(onDisk.Good())
                                  .arg(onDisk.Bad())
                                  .arg(all - onDisk.Good() - onDisk.Bad()));
    }
}
