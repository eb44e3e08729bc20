// Passes over the bad sectors after a read's first pass: the window, the link and the simulated
// drive, whose weak sectors fail a given number of reads before they read well.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"

#include <QApplication>
#include <QDialog>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 3, kHeads = 2, kSectors = 8;

// Sets a count in Tools > Read Options and reads back what the dialog showed first.
int SetReadOption(TMainForm &window, const char *option, int value)
{
    int shown = -1;
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *count = dialog ? dialog->findChild<QSpinBox *>(QString::fromLatin1(option)) : nullptr;
        if (!count)
            return;
        shown = count->value();
        count->setValue(value);
        dialog->accept();
    });
    window.ReadOptions1->trigger();
    return shown;
}

int SetRetries(TMainForm &window, int retries)
{
    return SetReadOption(window, "RetryCount", retries);
}

// Every sector read, as "track:sector" in hex, in the order the drive received the reads.
QStringList ReadsReceived(const QByteArray &received)
{
    QStringList reads;
    QString track;
    for (const QByteArray &item : received.split('\r')) {
        if (item.startsWith('s'))
            track = QString::fromLatin1(item.mid(1, item.indexOf(',') - 1)).toUpper();
        else if (item.startsWith("r,"))
            reads << QString::number(track.toInt(nullptr, 16)) + ":" + QString::number(item.mid(2, 3).toInt(nullptr, 16));
    }
    return reads;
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
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains("\nRead stopped: 6 sectors stored\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("Retry pass 2")) << log.toStdString();
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(ReadFile(work_.filePath("00_0000.trk")), QByteArray(4 * 512, '\0') + Sectors(0, 0, 4, 2));
    ExpectMap(work_.filePath("00_0000.trk.map"), {0, 1, 2, 3}, {});
}

class SkipAhead : public TDiskFixture {
protected:
    SkipAhead() : TDiskFixture(2, 1, 64, 2468) {}

    // Reads tracks 0 and 1, sectors 0 to 3F; the reads the drive received of the damaged
    // stretch, track 0 sectors 10 to 40, and the final box.
    std::pair<int, QString> ReadDamagedRange(int skipAfter, QString *log = nullptr)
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
        int damaged = 0;
        for (const QString &read : ReadsReceived(drive.received())) {
            const int sector = read.section(':', 1).toInt();
            damaged += read.startsWith("0:") && sector >= kFirstBad && sector <= kLastBad;
        }
        if (log)
            *log = LogText(*window);
        return {damaged, answerer.boxes.empty() ? QString() : answerer.boxes[0].text};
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

// A plain pass reads each of the 31 damaged sectors once. Skipping after 2 bad in a row jumps
// 1, 2, 4, 8 and 16 sectors, then reads the skipped stretches from both ends: 25 reads of the
// damage, every good sector read, and two stretches of the damage's middle left untried.
TEST_F(SkipAhead, ReadsEveryGoodSectorWithFewerReadsOfADamagedStretch)
{
    const auto [plainReads, plainBox] = ReadDamagedRange(0);
    EXPECT_EQ(plainBox, "Read done: 31 bad sectors");
    EXPECT_EQ(plainReads, 31);
    ExpectEveryGoodSectorRead();
    RemoveTrackFiles();

    QString log;
    const auto [skipReads, skipBox] = ReadDamagedRange(2, &log);
    EXPECT_EQ(skipBox, "Read done: 25 bad sectors, 6 left untried");
    EXPECT_EQ(skipReads, 25);
    RecordProperty("damaged_reads_plain", plainReads);
    RecordProperty("damaged_reads_skipping", skipReads);
    ExpectEveryGoodSectorRead();
    ExpectMap(work_.filePath("00_0000.trk.map"),
              {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36, 39, 40},
              {27, 28, 29, 30, 37, 38});
    EXPECT_TRUE(log.contains("\nSkipped track 00000 head 0 sectors 00C to 00C (1) after 2 bad in a row\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\nSkipped track 00000 head 0 sectors 023 to 032 (16) after 2 bad in a row\n"));
    EXPECT_TRUE(log.contains("\nReading the 31 skipped sectors, each skipped stretch from both ends\n"));
}
