// SPDX-License-Identifier: MIT
// Faults of the line and the drive during jobs: nothing stored is lost, nothing crashes, and
// the user is told plainly.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"
#include "link/SerialLink.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Runs read and write jobs against a simulated drive that falls silent, hangs up or sends damaged
// dumps, and on Linux against a line whose output is held. Most jobs run in the window; one runs
// in a separate process so that it can be killed. The results are judged by comparing the track
// files or the drive's image with the fixture's bytes, and by the log, the boxes and JobMode,
// which here reads 1 in a read job, 2 in a write job and 0 once a failure has ended it.
constexpr int kTracks = 2, kHeads = 1, kSectors = 16;

class Faults : public TDiskFixture {
protected:
    Faults() : TDiskFixture(kTracks, kHeads, kSectors, 77) {}
    // Hides the fixture's four-argument form and fixes the head at 0, the only one on this disk.
    QByteArray Sectors(int track, int first, int count) const { return TDiskFixture::Sectors(track, 0, first, count); }

    // Waits until the program has sent nothing more for a while.
    static void WaitQuiet(const SimDrive &drive)
    {
        // No real size is negative, so the first poll cannot count as quiet.
        qsizetype last = -1;
        int quiet = 0;
        WaitUntil([&] {
            const qsizetype now = drive.received().size();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            Pump(20);
            // Takes 16 unchanged polls in a row, with Pump(20) in each; a single new byte starts
            // the count again.
            return quiet > 15;
        });
    }
};

} // namespace

TEST_F(Faults, DriveThatStopsAnsweringLeavesTheJobWaitingAndEveryLoggedSectorStored)
{
    // Items: Ctrl-Z, "/2", then three per sector: it falls silent during sector 6.
    SimDrive drive(DriveArgs({"--stop-after", "19"}));
    // Declared outside the block so that the file can be compared again after the window is
    // destroyed.
    QByteArray stored;
    {
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        ASSERT_TRUE(Connect(*window, drive.portPath()));
        FillRange(*window, {"0", "0", "0", "0", "F"});
        StartJob(*window, 0);
        WaitQuiet(drive);

        EXPECT_TRUE(answerer.boxes.empty());
        EXPECT_EQ(window->JobNow().JobMode, 1) << "the job waits";
        // A zero timer fires only when the event loop runs, so it shows that the waiting job does
        // not block the window.
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        EXPECT_TRUE(WaitUntil([&] { return timerRan; }, 2000)) << "the window stays responsive";
        window->btnClear->click();
        EXPECT_TRUE(LogText(*window).isEmpty());
        EXPECT_EQ(window->JobNow().JobMode, 1);
        // Two opening items and three for each of five sectors make 17, so the silence after item
        // 19 falls within the sixth sector: 0 to 4 are stored, and 5 to 15 stay open in the map.
        stored = ReadFile("00_0000.trk");
        EXPECT_EQ(stored, Sectors(0, 0, 5)) << "five sectors logged Ok are in the file";
        ExpectMap(work_.filePath("00_0000.trk.map"), {}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    } // closing the program mid-job
    EXPECT_EQ(ReadFile("00_0000.trk"), stored);
}

TEST_F(Faults, WriteJobWithASilentDriveWaitsAndClosesCleanly)
{
    SimDrive drive(DriveArgs({"--stop-after", "2000"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(4 * 512, 8);
    answerer.sourceFile = work_.filePath("source.bin");
    WriteFile(answerer.sourceFile, data);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "3"});
    StartJob(*window, 1);
    WaitQuiet(drive);
    EXPECT_EQ(window->JobNow().JobMode, 2);
    EXPECT_EQ(LogText(*window).count("...Ok"), 1) << LogText(*window).toStdString();
    // Destroys the window before the image is read, so anything written while closing would show
    // up in the comparison.
    window.reset();
    QByteArray expected = image_;
    expected.replace(0, 512, data.left(512));
    EXPECT_EQ(ReadFile(imagePath_), expected) << "one sector written, nothing else touched";
}

TEST_F(Faults, LineLostMidJobShowsOneErrorClosesThePortAndKeepsTheFiles)
{
    SimDrive drive(DriveArgs({"--hangup-after", "20"}));
    SimDrive spare(DriveArgs());
    // Offers both ports, so that the reconnect at the end has a working line to go to.
    auto window = MakeWindow(drive.portPath() + ":" + spare.portPath());
    window->ReopenPort1->setChecked(false); // the error box, with no waiting for the port
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "F"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 20000));
    // Gives further error boxes time to appear before they are counted.
    Pump(300);

    ASSERT_EQ(answerer.boxes.size(), 1u) << "one error, not a flood";
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.boxes[0].text.contains("lost")) << answerer.boxes[0].text.toStdString();
    EXPECT_TRUE(window->btnConnect->isEnabled());
    EXPECT_FALSE(window->btnDisconnect->isEnabled());
    EXPECT_FALSE(window->Edit1->isEnabled());
    EXPECT_FALSE(window->SerialLink1->PortConnected());
    EXPECT_EQ(window->JobNow().JobMode, 1) << "the job stays as it is";

    // How many sectors get through before the line drops is not fixed, so the log is counted and
    // the file must hold exactly that many.
    const int ok = LogText(*window).count("..Ok");
    EXPECT_GE(ok, 5);
    EXPECT_EQ(ReadFile("00_0000.trk"), Sectors(0, 0, ok));

    EXPECT_TRUE(Connect(*window, spare.portPath())) << "reconnecting works";
    window->btnDisconnect->click();
}

#ifdef Q_OS_LINUX
// A write that cannot go out in time ends the job: the next prompt must not send the item the
// failed write left half sent. The line's output is held (as a stuck adapter would) mid-job.
TEST_F(Faults, PortWriteTimingOutInAJobStepEndsTheJob)
{
    SimDrive drive(DriveArgs());
    // A second handle on the port, opened before the window connects, since a later open could be
    // refused as in use. O_NONBLOCK keeps its calls from hanging, and O_NOCTTY keeps the port from
    // becoming the test's controlling terminal.
    const int line = ::open(drive.portPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line, 0);
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    answerer.sourceFile = work_.filePath("source.bin");
    WriteFile(answerer.sourceFile, MakeRandomBytes(2 * 512, 3));
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "1"});
    StartJob(*window, 1);
    // Waits until the write is well under way but still in its first sector, which is why the
    // message below names sector 000.
    ASSERT_TRUE(WaitUntil([&] { return drive.received().size() > 300; }));
    ::tcflow(line, TCOOFF);
    // The outcome is kept and asserted only after the line is released and closed, so a failure
    // does not leave it held.
    const bool told = WaitUntil([&] { return !answerer.boxes.empty(); }, 20000);
    ::tcflow(line, TCOON);
    ::close(line);
    ASSERT_TRUE(told);

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.boxes[0].text.contains("the write job stopped at track 00000 head 0 sector 000"))
        << answerer.boxes[0].text.toStdString();
    EXPECT_EQ(window->JobNow().JobMode, 0);
    const qsizetype sent = drive.received().size();
    Pump(500);
    EXPECT_EQ(drive.received().size(), sent) << "nothing more goes out";
}

// Start whose level command cannot go out ends the job it set up: the error is shown, Stop is
// greyed, and a prompt the user provokes later starts nothing.
TEST_F(Faults, LevelCommandThatCannotBeSentEndsTheJob)
{
    SimDrive drive(DriveArgs());
    const int line = ::open(drive.portPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line, 0);
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "1"});
    // Goes through the start of a job by hand, not with StartJob, because the line must be blocked
    // between Enter T and the click on Start.
    window->cbCommand->setCurrentIndex(0);
    window->Button3->click(); // Enter T, which enables Start
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("T>"); }, 5000));
    // The line's output held and its buffer full, as behind a stuck adapter; what the test
    // filled it with is dropped before the line goes on.
    ::tcflow(line, TCOOFF);
    // Writes until the call no longer takes bytes; on this non-blocking handle a full buffer gives
    // an error and ends the loop instead of stalling it.
    const QByteArray filler(4096, ' ');
    while (::write(line, filler.constData(), std::size_t(filler.size())) > 0) {
    }
    window->Button4->click();
    ::tcflush(line, TCOFLUSH);
    ::tcflow(line, TCOON);
    ::close(line);

    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 10000));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(window->JobNow().JobMode, 0);
    EXPECT_FALSE(window->StopJob1->isEnabled());
    // The map was already laid out for the range when the command failed, so both sectors are
    // listed as still to be read.
    ExpectMap(work_.filePath("00_0000.trk.map"), {}, {0, 1});

    TypeLine(*window, "/2");
    Pump(500);
    EXPECT_TRUE(LogText(*window).endsWith("2>")) << LogText(*window).toStdString();
    EXPECT_FALSE(drive.received().contains("s00000")) << "no job item went out";
    EXPECT_EQ(window->JobNow().JobMode, 0);
}
#endif

TEST_F(Faults, KilledProgramLeavesEverySectorItLoggedInTheFile)
{
    SimDrive drive(DriveArgs({"--baud", "460800"}));
    QProcess runner;
    runner.setWorkingDirectory(work_.path());
    runner.start(JobRunnerPath(), {drive.portPath(), "0", "1", "0", "0", "F"});
    ASSERT_TRUE(runner.waitForStarted());
    QByteArray log;
    ASSERT_TRUE(WaitUntil([&] {
        log += runner.readAllStandardOutput();
        return log.count("Ok\r\n") >= 6;
    }, 60000)) << log.toStdString();
    runner.kill(); // SIGKILL; TerminateProcess on Windows
    ASSERT_TRUE(runner.waitForFinished());
    // Collects what was still in the pipe, so the count covers every line the runner got out
    // before it died.
    log += runner.readAllStandardOutput();

    const int ok = log.count("Ok\r\n");
    const QByteArray file = ReadFile(work_.filePath("00_0000.trk"));
    // At least, not exactly: a kill can fall between storing a sector and logging it. Six logged
    // sectors need 3072 bytes or more.
    ASSERT_GE(file.size(), ok * 512) << "every sector the log showed as stored";
    EXPECT_EQ(file.size() % 512, 0);
    EXPECT_EQ(file, Sectors(0, 0, int(file.size() / 512)));
    const std::vector<long long> good = MapSectors(work_.filePath("00_0000.trk.map"), "+");
    EXPECT_LE(good.size() * 512, std::size_t(file.size())) << "the map claims no sector the file does not hold";
}

TEST_F(Faults, BadDumpsOfEveryKindAreReportedAndGoodOnesExact)
{
    struct Case {
        const char *option;
        bool good;
    };
    const Case cases[] = {
        {"--corrupt-dump", false}, {"--garble-dump", false}, {"--short-dump", false},
        {"--empty-dump", false},   {"--long-dump", true},    {"--blank-dump", false},
    };
    QStringList faults;
    // Faults are counted from 1 and sectors from 0: kind 0 hits read 2, which is sector 1, and
    // kind 5 hits read 12, sector B, the last of the range.
    for (int k = 0; k < int(std::size(cases)); ++k)
        faults << cases[k].option << QString::number(2 * k + 2); // every second sector
    for (const QStringList &lines : {QStringList{}, QStringList{"--cr-only"}}) {
        SCOPED_TRACE(lines.join(' ').toStdString());
        RemoveTrackFiles();
        SimDrive drive(DriveArgs(faults + lines + QStringList{"--chunk", "random:1-200", "--gap-us", "20"}));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        ASSERT_TRUE(Connect(*window, drive.portPath()));
        FillRange(*window, {"0", "0", "0", "0", "B"});
        StartJob(*window, 0);
        ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000));

        const QStringList log = LogText(*window).split('\n');
        QByteArray expected;
        int bad = 0;
        for (int s = 0; s < 12; ++s) {
            // Even sectors have no fault; an odd one maps back to its kind, so sector 9 is kind 4,
            // the long dump, which still counts as good. That leaves five bad sectors.
            const bool good = s % 2 == 0 || cases[s / 2].good;
            bad += !good;
            EXPECT_TRUE(good ? log[s].endsWith("..Ok") : log[s].contains("..Bad (")) << s << ": " << log[s].toStdString();
            // A bad sector is filled with zeros, which keeps the later ones at their own offsets
            // in the file.
            expected += good ? Sectors(0, s, 1) : QByteArray(512, '\0');
        }
        EXPECT_EQ(ReadFile("00_0000.trk"), expected);
        EXPECT_EQ(answerer.boxes[0].text, QString("Read done: %1 bad sectors").arg(bad));
    }
}
