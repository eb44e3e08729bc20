// SPDX-License-Identifier: MIT
// Passes over the bad sectors after a read's first pass: the window, the link and the simulated
// drive, whose weak sectors fail a given number of reads before they read well.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "DriveReads.h"
#include "ReadOptionsSetter.h"
#include "common/MapCheck.h"

#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 3, kHeads = 2, kSectors = 8;

int SetRetries(TMainForm &window, int retries)
{
    return SetReadOption(window, "RetryCount", retries);
}

class RetryPass : public TDiskFixture {
protected:
    RetryPass() : TDiskFixture(kTracks, kHeads, kSectors, 4321) {}
};

} // namespace

// Track 1 sector 2 fails once, 1:6 three times, 2:1 twice, 2:5 always. With two retries the
// first goes backwards from the range's end, the second forwards, and only the sectors that
// fail more than twice are left bad.
TEST_F(RetryPass, LeavesBadOnlyTheSectorsThatFailMoreOftenThanTheRetries)
{
    SimDrive drive(DriveArgs({"--weak-sector", "1,1,2,1", "--weak-sector", "1,1,6,3", "--weak-sector", "2,1,1,2",
                              "--weak-sector", "2,1,5"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    EXPECT_EQ(SetRetries(*window, 2), 0) << "no retries unless asked for";
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"1", "2", "1", "0", "7"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(*window).toStdString();

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Read done: 2 bad sectors");
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains("\nRetry pass 1 of 2: 4 bad sectors\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\nRetry pass 2 of 2: 3 bad sectors\n")) << log.toStdString();

    QStringList expected;
    for (int track : {1, 2})
        for (int s = 0; s < kSectors; ++s)
            expected << QString("%1:%2").arg(track).arg(s);
    expected << "2:5" << "2:1" << "1:6" << "1:2" // backwards
             << "1:6" << "2:1" << "2:5";         // forwards
    EXPECT_EQ(ReadsReceived(drive.received()), expected);

    auto held = [&](int track, std::initializer_list<int> bad) {
        QByteArray bytes;
        for (int s = 0; s < kSectors; ++s)
            bytes += std::find(bad.begin(), bad.end(), s) != bad.end() ? QByteArray(512, '\0') : Sectors(track, 1, s, 1);
        return bytes;
    };
    EXPECT_EQ(ReadFile(work_.filePath("01_0001.trk")), held(1, {6}));
    EXPECT_EQ(ReadFile(work_.filePath("01_0002.trk")), held(2, {5}));
    ExpectMap(work_.filePath("01_0001.trk.map"), {6}, {});
    ExpectMap(work_.filePath("01_0002.trk.map"), {5}, {});

    TMainForm next;
    EXPECT_EQ(SetRetries(next, 2), 2) << "the next run keeps the count";
}

// A retry pass that reads every sector well ends as a read without bad sectors.
TEST_F(RetryPass, AllReadWellIsAGoodRead)
{
    SimDrive drive(DriveArgs({"--weak-sector", "0,0,1,1", "--weak-sector", "0,0,3,1"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    SetRetries(*window, 3);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "4"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(*window).toStdString();
    EXPECT_EQ(answerer.boxes[0].text, "Good read");
    EXPECT_TRUE(LogText(*window).contains("\nRetry pass 1 of 3: 2 bad sectors\n"));
    EXPECT_FALSE(LogText(*window).contains("Retry pass 2"));
    EXPECT_EQ(ReadFile(work_.filePath("00_0000.trk")), Sectors(0, 0, 0, 5));
    ExpectMap(work_.filePath("00_0000.trk.map"), {}, {});
}

// Stop during a pass ends it like any read: no further pass, the bad sectors still bad.
TEST_F(RetryPass, StopEndsAPass)
{
    SimDrive drive(DriveArgs({"--baud", "38400", "--weak-sector", "0,0,0", "--weak-sector", "0,0,1",
                              "--weak-sector", "0,0,2", "--weak-sector", "0,0,3"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    SetRetries(*window, 5);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "5"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).contains("Retry pass 1 of 5"); }, 60000));
    window->StopJob1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().JobMode == 0; }, 30000));
    Pump(100);
    window->ShowQueuedNow(); // what the engine queued, shown now rather than at the next refresh
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains("\nRead stopped: 6 sectors stored\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("Retry pass 2")) << log.toStdString();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Read");
    EXPECT_EQ(answerer.boxes[0].text, "Read stopped");
    EXPECT_EQ(answerer.boxes[0].detail, "Stopped: 6 sectors, 2 good, 4 bad, 0 untried");
    EXPECT_EQ(ReadFile(work_.filePath("00_0000.trk")), QByteArray(4 * 512, '\0') + Sectors(0, 0, 4, 2));
    ExpectMap(work_.filePath("00_0000.trk.map"), {0, 1, 2, 3}, {});
}

class SkipAhead : public TDiskFixture {
protected:
    SkipAhead() : TDiskFixture(2, 1, 64, 2468) {}

    // Reads tracks 0 and 1, sectors 0 to 3F; the reads the drive received of the damaged
    // stretch, track 0 sectors 10 to 40, those of them before the last read of a good sector,
    // and the final box.
    struct TDamagedRead {
        int damaged = 0, failedBeforeLastGood = 0;
        QString box;
    };
    TDamagedRead ReadDamagedRange(int skipAfter, QString *log = nullptr)
    {
        QStringList args;
        for (int s = kFirstBad; s <= kLastBad; ++s)
            args << "--weak-sector" << QString("0,0,%1").arg(s);
        SimDrive drive(DriveArgs(args));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        SetReadOption(*window, "SkipAfter", skipAfter);
        EXPECT_TRUE(Connect(*window, drive.portPath()));
        FillRange(*window, {"0", "1", "0", "0", "3F"});
        StartJob(*window, 0);
        EXPECT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(*window).toStdString();
        TDamagedRead result;
        int sinceGood = 0;
        for (const QString &read : ReadsReceived(drive.received())) {
            const int sector = read.section(':', 1).toInt();
            const bool damaged = read.startsWith("0:") && sector >= kFirstBad && sector <= kLastBad;
            result.damaged += damaged;
            sinceGood += damaged;
            if (!damaged) {
                result.failedBeforeLastGood += sinceGood;
                sinceGood = 0;
            }
        }
        if (log)
            *log = LogText(*window);
        result.box = answerer.boxes.empty() ? QString() : answerer.boxes[0].text;
        return result;
    }
    // Every sector outside the damaged stretch is good in its map and in its file.
    void ExpectEveryGoodSectorRead()
    {
        for (int track : {0, 1}) {
            const QString name = QString("00_%1.trk").arg(track, 4, 10, QChar('0'));
            const QByteArray bytes = ReadFile(work_.filePath(name));
            const std::vector<long long> good = MapSectors(work_.filePath(name + ".map"), "+");
            for (int s = 0; s < 64; ++s) {
                if (track == 0 && s >= kFirstBad && s <= kLastBad)
                    continue;
                EXPECT_NE(std::find(good.begin(), good.end(), s), good.end()) << "track " << track << " sector " << s;
                EXPECT_EQ(bytes.mid(s * 512, 512), Sectors(track, 0, s, 1)) << "track " << track << " sector " << s;
            }
        }
    }
    static constexpr int kFirstBad = 10, kLastBad = 40;
};

// A plain pass reads each of the 31 damaged sectors once, in order, all before the good ones
// after them. Skipping after 2 bad in a row leaves the rest of the track to the trim, which
// reads it from its end back to the damage: only the 2 failed reads that made the jump come
// before every good sector is held; then the rest of the stretch is trimmed and scraped, each
// damaged sector read once.
TEST_F(SkipAhead, ReadsEveryGoodSectorWithFewerReadsOfADamagedStretch)
{
    const TDamagedRead plain = ReadDamagedRange(0);
    EXPECT_EQ(plain.box, "Read done: 31 bad sectors");
    EXPECT_EQ(plain.damaged, 31);
    EXPECT_EQ(plain.failedBeforeLastGood, 31);
    ExpectEveryGoodSectorRead();
    RemoveTrackFiles();

    QString log;
    const TDamagedRead skipping = ReadDamagedRange(2, &log);
    EXPECT_EQ(skipping.box, "Read done: 31 bad sectors");
    EXPECT_EQ(skipping.damaged, 31);
    EXPECT_EQ(skipping.failedBeforeLastGood, 2);
    RecordProperty("failed_before_all_good_plain", plain.failedBeforeLastGood);
    RecordProperty("failed_before_all_good_skipping", skipping.failedBeforeLastGood);
    ExpectEveryGoodSectorRead();
    std::vector<long long> bad;
    for (int s = kFirstBad; s <= kLastBad; ++s)
        bad.push_back(s);
    ExpectMap(work_.filePath("00_0000.trk.map"), bad, {});
    EXPECT_TRUE(log.contains("\nSkipped track 00000 head 0 sectors 00C to 03F (52) after 2 bad in a row\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\nTrimming: 1 stretch, 52 sectors untried\n"));
    EXPECT_TRUE(log.contains("\nScraping: 27 sectors\n"));
}

// During a retry pass the title names it and counts that pass's sectors, its time left from its
// own pace; no progress line of the log carries what the drive said.
TEST_F(RetryPass, TitleNamesThePassAndProgressLinesHoldNoEcho)
{
    // Failed reads answered late, so that the pass shows in the title.
    SimDrive drive(DriveArgs({"--weak-sector", "0,0,1", "--weak-sector", "0,0,3", "--weak-delay-ms", "150"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    SetRetries(*window, 2);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "7"});
    StartJob(*window, 0);
    QStringList titles;
    ASSERT_TRUE(WaitUntil([&] {
        if (titles.isEmpty() || titles.back() != window->windowTitle())
            titles << window->windowTitle();
        return !answerer.boxes.empty();
    }, 60000)) << LogText(*window).toStdString();
    const QRegularExpression pass1(QStringLiteral("^Korvane \u2014 Read, retry pass 1 of 2: [0-2] of 2 sectors, \\d+ %"));
    const QRegularExpression pass2(QStringLiteral("^Korvane \u2014 Read, retry pass 2 of 2: [0-2] of 2 sectors, \\d+ %"));
    EXPECT_TRUE(titles.filter(pass1).size() > 0) << titles.join('\n').toStdString();
    EXPECT_TRUE(titles.filter(pass2).size() > 0) << titles.join('\n').toStdString();
    EXPECT_TRUE(titles.filter(QStringLiteral("retry pass")).filter(QStringLiteral("bytes")).isEmpty())
        << "a later pass adds nothing to the files";

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Read done: 2 bad sectors");
    EXPECT_EQ(answerer.boxes[0].detail, "Finished: 8 sectors, 6 good, 2 bad, 0 untried");
    const QStringList lines = LogText(*window).split('\n');
    const QRegularExpression progress(QStringLiteral("^Read track:[0-9A-F]{5} head:[0-9A-F] sector:[0-9A-F]{3}\\.\\.(Ok|Bad .*)$"));
    int progressLines = 0;
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("Read track:"))) {
            ++progressLines;
            EXPECT_TRUE(progress.match(line).hasMatch()) << line.toStdString();
        }
    EXPECT_EQ(progressLines, 8 + 2 + 2) << LogText(*window).toStdString();
}

// Every count of one agrees with its noun: the log's lines, the end box, Read Options.
TEST_F(RetryPass, ACountOfOneHasItsNounInTheSingular)
{
    SimDrive drive(DriveArgs({"--weak-sector", "0,0,2"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    SetRetries(*window, 1);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "2"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(*window).toStdString();
    const QString log = LogText(*window);
    const struct {
        QString seen, expected;
    } cases[] = {
        {log.section(QStringLiteral("Retry pass"), 1, 1).section('\n', 0, 0), QStringLiteral(" 1 of 1: 1 bad sector")},
        {answerer.boxes[0].text, QStringLiteral("Read done: 1 bad sector")},
        {answerer.boxes[0].detail, QStringLiteral("Finished: 3 sectors, 2 good, 1 bad, 0 untried")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.seen, c.expected);

    const struct {
        const char *option;
        int value;
        QString suffix;
    } options[] = {
        {"RetryCount", 1, " time"},
        {"RetryCount", 2, " times"},
        {"SkipAfter", 1, " bad sector in a row"},
        {"SkipAfter", 3, " bad sectors in a row"},
    };
    for (const auto &c : options) {
        SCOPED_TRACE(c.option);
        QString suffix;
        QTimer::singleShot(0, [&] {
            WaitUntil([] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *box = dialog ? dialog->findChild<QSpinBox *>(QString::fromLatin1(c.option)) : nullptr;
            if (box) {
                box->setValue(c.value);
                suffix = box->suffix();
            }
            if (dialog)
                dialog->reject();
        });
        window->ReadOptions1->trigger();
        EXPECT_EQ(suffix, c.suffix) << c.value;
    }
}

// Stop Job while the first pass's last sector is on its way: the retry passes asked for never
// start, so the read stopped; it did not finish.
TEST_F(RetryPass, StopAtAPasssLastSectorIsAStop)
{
    // The last sector's failed read is answered late, so that the stop lands while it is read.
    SimDrive drive(DriveArgs({"--weak-sector", "0,0,3", "--weak-delay-ms", "1500"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    SetRetries(*window, 2);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).contains("Read track:00000 head:0 sector:003."); }, 30000))
        << LogText(*window).toStdString();
    window->StopJob1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();
    Pump(100);
    window->ShowQueuedNow(); // what the engine queued, shown now rather than at the next refresh
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Read stopped");
    EXPECT_EQ(answerer.boxes[0].detail, "Stopped: 4 sectors, 3 good, 1 bad, 0 untried");
    const QString log = LogText(*window);
    EXPECT_FALSE(log.contains("Retry pass 2")) << log.toStdString();
    EXPECT_TRUE(log.contains("\nRead stopped: ")) << log.toStdString();
}
