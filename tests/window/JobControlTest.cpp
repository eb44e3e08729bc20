// SPDX-License-Identifier: MIT
// The technician's hold on a job, through the real window against the simulated drive: the
// drive's error answers count, Stop ends a job at a safe point, a write asks first, a silent
// drive is named, and the title tells the connection and how far a job is.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"
#include "link/SerialLink.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 2, kHeads = 1, kSectors = 4;

class JobControl : public TDiskFixture {
protected:
    JobControl() : TDiskFixture(kTracks, kHeads, kSectors, 41) {}

    QByteArray Sectors(int track, int first, int count) const { return TDiskFixture::Sectors(track, 0, first, count); }
    QString Source(const QByteArray &bytes)
    {
        const QString path = work_.filePath("source.bin");
        WriteFile(path, bytes);
        return path;
    }
    // A write of data over track 0's four sectors, once it is inside the second sector's data
    // stream (ByteIndex keeps its last value between sectors).
    bool WriteIntoTheSecondSectorsStream(SimDrive &drive, TMainForm &window, TModalAnswerer &answerer,
                                         const QByteArray &data)
    {
        answerer.sourceFile = Source(data);
        if (!Connect(window, drive.portPath()))
            return false;
        FillRange(window, {"0", "0", "0", "0", "3"});
        StartJob(window, 1);
        return WaitUntil([&] {
            const TJobView job = window.JobNow();
            return job.SectorsLeft == 3 && (job.JobStep == 5 || job.JobStep == 6) && job.ByteIndex > 100;
        }, 30000);
    }
    // The image with count sectors of data from track 0's sector first on.
    QByteArray ImageWith(int first, const QByteArray &data, int count) const
    {
        QByteArray expected = image_;
        expected.replace(first * 512, count * 512, data.left(count * 512));
        return expected;
    }
};

// Answers the Error Marker dialog with the text given, as a user would type it.
void AnswerMarkerDialog(const QString &text)
{
    QTimer::singleShot(0, [text] {
        WaitUntil([] { return qobject_cast<QInputDialog *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            dialog->setTextValue(text);
            dialog->accept();
        }
    });
}

qsizetype Count(const QString &text, const QString &part)
{
    return text.count(part);
}

} // namespace

// Sectors past the drive's end and a track it does not have: each is a bad sector, zero-filled
// and logged with the drive's line, never the buffer's stale contents.
TEST_F(JobControl, ReadCountsTheDrivesErrorAnswersAsBadSectors)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"1", "2", "0", "2", "5"}); // the image has sectors 0 to 3 and tracks 0 and 1
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); })) << LogText(*window).toStdString();

    EXPECT_EQ(answerer.boxes[0].text, "Read done: 8 bad sectors");
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains("Read track:00001 head:0 sector:003..Ok\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Read track:00001 head:0 sector:004..Bad Error: sector out of range\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Read track:00002 head:0 sector:000..Bad Error: seek out of range\n")) << log.toStdString();
    EXPECT_EQ(ReadFile("00_0001.trk"), Sectors(1, 2, 2) + QByteArray(2 * 512, '\0'));
    EXPECT_EQ(ReadFile("00_0002.trk"), QByteArray(6 * 512, '\0'));
    ExpectMap(work_.filePath("00_0001.trk.map"), {2, 3}, {});
    ExpectMap(work_.filePath("00_0002.trk.map"), {0, 1, 2, 3, 4, 5}, {});
}

struct MarkerCase {
    const char *name;
    QString marker;
    QString box;
};

class ErrorMarker : public JobControl, public testing::WithParamInterface<MarkerCase> {};

// The marker set in the Tools menu: matched without regard to case; empty, the drive's words
// are not read and its stale buffer is taken as the sector, as the program always did.
TEST_P(ErrorMarker, SetInTheToolsMenu)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    AnswerMarkerDialog(GetParam().marker);
    window->ErrorMarker1->trigger();
    FillRange(*window, {"0", "0", "0", "2", "5"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); })) << LogText(*window).toStdString();
    EXPECT_EQ(answerer.boxes[0].text, GetParam().box);
    EXPECT_EQ(TMainForm().JobNow().Marker, GetParam().marker.toStdString()) << "the next run keeps it";
}

INSTANTIATE_TEST_SUITE_P(JobControl, ErrorMarker,
                         testing::Values(MarkerCase{"OtherCase", "ERROR:", "Read done: 2 bad sectors"},
                                         MarkerCase{"Off", "", "Good read"}),
                         [](const testing::TestParamInfo<MarkerCase> &info) { return std::string(info.param.name); });

struct RefusedWrite {
    const char *name;
    TRange range;
    int sectors;       // of the source
    QByteArray sentTail; // the last items the drive received
    QString box;
    int written;       // sectors of the source now on track 0 from sector 2
    QString detail;    // the box's count of the job's sectors
};

class WriteRefused : public JobControl, public testing::WithParamInterface<RefusedWrite> {};

// Nothing goes out after the drive said no, and "Good write" only follows a write it took.
TEST_P(WriteRefused, StopsBeforeTheNextItem)
{
    const RefusedWrite &c = GetParam();
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(c.sectors * 512, 3);
    answerer.sourceFile = Source(data);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, c.range);
    StartJob(*window, 1);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();
    Pump(100);

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, c.box);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].title, "Write");
    EXPECT_EQ(answerer.boxes[0].detail, c.detail);
    EXPECT_EQ(window->JobNow().JobMode, 0);
    EXPECT_TRUE(drive.received().endsWith(c.sentTail)) << drive.received().right(40).toStdString();
    EXPECT_TRUE(LogText(*window).endsWith("\n" + c.box + "\n")) << "the log keeps why the job ended";
    EXPECT_EQ(ReadFile(imagePath_), ImageWith(2, data, c.written));
}

INSTANTIATE_TEST_SUITE_P(
    JobControl, WriteRefused,
    testing::Values(
        RefusedWrite{"SectorPastTheEnd", {"0", "0", "0", "2", "5"}, 4, "\r/2\rw,004,1\r",
                     "The drive answered \"Error: sector out of range\"; the write job stopped at track 00000 "
                     "head 0 sector 004, 2 sectors written before it.",
                     2, "Failed: 4 sectors, 2 written, 1 failed, 1 untried"},
        RefusedWrite{"LastSector", {"0", "0", "0", "2", "4"}, 3, "\r/2\rw,004,1\r",
                     "The drive answered \"Error: sector out of range\"; the write job stopped at track 00000 "
                     "head 0 sector 004, 2 sectors written before it.",
                     2, "Failed: 3 sectors, 2 written, 1 failed, 0 untried"},
        RefusedWrite{"MissingTrack", {"5", "5", "0", "0", "0"}, 1, "\x1A/2\rs00005,0\r",
                     "The drive answered \"Error: seek out of range\"; the write job stopped at track 00005 "
                     "head 0 sector 000, 0 sectors written before it.",
                     0, "Failed: 1 sector, 0 written, 1 failed, 0 untried"}),
    [](const testing::TestParamInfo<RefusedWrite> &info) { return std::string(info.param.name); });

// Stop during a read: the sector on its way is stored, nothing more is asked of the drive, and
// the files say exactly what was stored.
TEST_F(JobControl, StopEndsAReadOnceTheSectorBeingReadIsStored)
{
    SimDrive drive(DriveArgs({"--latency-ms", "5"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "1", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().SectorsStored >= 2; }));
    EXPECT_TRUE(window->StopJob1->isEnabled());
    window->StopJob1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().JobMode == 0; }));
    const qsizetype sent = drive.received().size();
    Pump(300);

    // The job goes on while the click travels; the sector then on its way is stored, and the
    // log's line saying so waits for that sector's progress line to end rather than split it.
    const QString atStop = LogText(*window).section(QStringLiteral("Stopping:"), 0, 0);
    const int expected = int(Count(atStop, "Ok\n"));
    EXPECT_GE(expected, 2);
    const QString last = atStop.section(QLatin1Char('\n'), -2, -2);
    EXPECT_TRUE(last.endsWith("..Ok") || !last.contains('.')) << "no read split: " << atStop.toStdString();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Read");
    EXPECT_EQ(answerer.boxes[0].text, "Read stopped");
    EXPECT_EQ(answerer.boxes[0].detail, QString("Stopped: 8 sectors, %1 good, 0 bad, %2 untried").arg(expected).arg(8 - expected));
    EXPECT_EQ(window->JobNow().SectorsStored, expected);
    EXPECT_EQ(drive.received().size(), sent) << "nothing is sent after the stop";
    EXPECT_FALSE(window->StopJob1->isEnabled());
    const QString log = LogText(*window);
    EXPECT_EQ(Count(log, "Stopping: the read job ends once the sector being read is stored\n"), 1) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("Read stopped: %1 sectors stored\n").arg(expected))) << log.toStdString();
    EXPECT_EQ(ReadFile("00_0000.trk"), Sectors(0, 0, expected));
    std::vector<long long> untried;
    for (int sector = expected; sector < kSectors; ++sector)
        untried.push_back(sector);
    ExpectMap(work_.filePath("00_0000.trk.map"), {}, untried);
    EXPECT_FALSE(QFile::exists("00_0001.trk")) << "no file is made for a track the job did not reach";
}

// Stop during a write's data stream: the sector is finished, and the job ends after the drive
// has answered its write. The shortcut is the user's way to it.
TEST_F(JobControl, StopEndsAWriteAtASectorBoundary)
{
    // Paced, so that the key press lands well inside the sector's data stream.
    SimDrive drive(DriveArgs({"--latency-ms", "1"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(4 * 512, 6);
    ASSERT_TRUE(WriteIntoTheSecondSectorsStream(drive, *window, answerer, data));
    if (QApplication::activeWindow() != window.get()) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Period,
                    Qt::ControlModifier);
    ASSERT_TRUE(window->JobNow().StopRequested) << "Ctrl+. is Stop Job";
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().JobMode == 0; }, 30000));
    Pump(200);

    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Write");
    EXPECT_EQ(answerer.boxes[0].text, "Write stopped");
    EXPECT_EQ(answerer.boxes[0].detail, "Stopped: 4 sectors, 2 written, 0 failed, 2 untried");
    EXPECT_TRUE(drive.received().endsWith("\r/2\rw,001,1\r")) << "the sector's stream is whole";
    EXPECT_EQ(ReadFile(imagePath_), ImageWith(0, data, 2));
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains("\nStopping: the write job ends once the drive has answered the write of track 00000 "
                             "head 0 sector 001\n"))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("Write stopped: 2 sectors written; the next was track 00000 head 0 sector 002\n"))
        << log.toStdString();
}

// Yes to the restart question in a write's data stream: the sector is finished through its
// write command before anything of the new job goes out, and the new read's sectors are good.
TEST_F(JobControl, RestartDuringAWriteFinishesTheSectorFirst)
{
    SimDrive drive(DriveArgs({"--latency-ms", "1"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(4 * 512, 8);
    ASSERT_TRUE(WriteIntoTheSecondSectorsStream(drive, *window, answerer, data));

    // The new job: a read of the whole track, set up from what Start is clicked with.
    FillRange(*window, {"0", "0", "0", "0", "3"});
    window->cbCommand->setCurrentIndex(0);
    answerer.choice = QStringLiteral("&Yes");
    window->Button4->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "A job is running. Stop it and start the new one?");
    ASSERT_TRUE(WaitUntil([&] { return answerer.boxes.size() == 2; }, 30000)) << LogText(*window).toStdString();
    EXPECT_EQ(answerer.boxes[1].text, "Good read");

    // The old sector's stream ends with its level command and write; the new read's level
    // command, seek and first read follow it and nothing of the new job comes before.
    const QByteArray received = drive.received();
    const QByteArray seam = "\r/2\rw,001,1\r/2\rs00000,0\rr,000,1\r";
    EXPECT_TRUE(received.contains(seam)) << received.right(200).toStdString();
    EXPECT_EQ(received.indexOf("s00000,0\rr,"), received.indexOf(seam) + seam.indexOf("s00000,0\rr,"));
    EXPECT_EQ(ReadFile(imagePath_), ImageWith(0, data, 2));
    EXPECT_EQ(ReadFile("00_0000.trk"), ImageWith(0, data, 2).left(4 * 512)) << "the new read's sectors are good";
    EXPECT_TRUE(LogText(*window).startsWith("Started after the job before had stopped: Write stopped: 2 sectors "
                                            "written; the next was track 00000 head 0 sector 002\n"))
        << LogText(*window).toStdString();
}

// A drive that falls silent is named once; the job goes on waiting, and Stop then ends it at
// once with what was stored kept.
TEST_F(JobControl, SilentDriveIsNamedOnceAndStopEndsTheJobAtOnce)
{
    // Items: Ctrl-Z, "/2", then three per sector: the buffer display of sector 2 goes unanswered.
    SimDrive drive(DriveArgs({"--stop-after", "10"}));
    auto window = MakeWindow(drive.portPath());
    window->DriveSilenceMs = 300;
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "3"});
    StartJob(*window, 0);
    const QString notice = QStringLiteral("The drive has not answered for 0.3 s; Tools > Stop Job (Ctrl+.) ends the job\n");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).contains(notice); }, 10000)) << LogText(*window).toStdString();
    Pump(2500);
    EXPECT_EQ(Count(LogText(*window), notice), 1);
    EXPECT_EQ(window->JobNow().JobMode, 1) << "a slow drive may still answer";

    window->StopJob1->trigger();
    EXPECT_EQ(window->JobNow().JobMode, 0);
    Pump(50);
    window->ShowQueuedNow(); // what the engine queued, shown now rather than at the next refresh
    EXPECT_TRUE(LogText(*window).endsWith("Read stopped: 2 sectors stored\n")) << LogText(*window).toStdString();
    EXPECT_EQ(ReadFile("00_0000.trk"), Sectors(0, 0, 2));
    ExpectMap(work_.filePath("00_0000.trk.map"), {}, {2, 3});
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Read stopped");
    EXPECT_EQ(answerer.boxes[0].detail, "Stopped: 4 sectors, 2 good, 0 bad, 2 untried");
}

TEST_F(JobControl, ClosingTheWindowDuringAJobAsksFirst)
{
    SimDrive drive(DriveArgs({"--stop-after", "10"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().SectorsStored == 2; }));

    answerer.choice = QStringLiteral("&No");
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->JobNow().JobMode, 1);
    answerer.choice = QStringLiteral("&Yes");
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->JobNow().JobMode, 0);

    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].text, "A job is running. Stop it and close Korvane?");
    EXPECT_EQ(answerer.boxes[0].defaultButton, "&No");
    EXPECT_EQ(ReadFile("00_0000.trk"), Sectors(0, 0, 2));
    ExpectMap(work_.filePath("00_0000.trk.map"), {}, {2, 3});
}

// The question names what is overwritten and from which file; Cancel, the default, sends
// nothing at all.
TEST_F(JobControl, WriteAsksFirstAndCancelSendsNothing)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    answerer.writeAnswer = QStringLiteral("Cancel");
    const QString source = Source(MakeRandomBytes(8 * 512, 2));
    answerer.sourceFile = source;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "1", "0", "2", "3"});
    StartJob(*window, 1);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.writeQuestions.empty(); }));
    Pump(200);

    const TBoxSeen &question = answerer.writeQuestions[0];
    EXPECT_EQ(question.text, "Write 6 sectors to the drive, overwriting what they hold?\n\n"
                             "Tracks 00000 to 00001, head 0: sectors 002 to 003 of track 00000, then sectors 000 "
                             "to 003 of each later track.\n\nSource file: "
                                 + QDir::toNativeSeparators(source) + ", 4,096 bytes.");
    EXPECT_EQ(question.title, "Write");
    EXPECT_EQ(question.buttons, QStringList({"&Write", "Cancel"}));
    EXPECT_EQ(question.defaultButton, "Cancel");
    EXPECT_EQ(window->JobNow().JobMode, 0);
    EXPECT_EQ(drive.received(), "\x1A") << "not even the level command goes out";
    EXPECT_EQ(ReadFile(imagePath_), image_);
    EXPECT_TRUE(answerer.boxes.empty());
}

// The title: the port and rate while connected, the share done and the time left in a job.
TEST_F(JobControl, TitleShowsTheConnectionAndTheJobsProgress)
{
    SimDrive drive(DriveArgs({"--latency-ms", "5"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    EXPECT_EQ(window->windowTitle(), "Korvane");
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    const QString connected = QStringLiteral("Korvane \u2014 ") + window->cbPort->currentText() + ", 9600";
    EXPECT_EQ(window->windowTitle(), connected);

    FillRange(*window, {"0", "1", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().SectorsStored >= 3; }));
    Pump(60);
    const QRegularExpression progress(QStringLiteral("^Korvane \u2014 Read [3-7] of 8 sectors \\(4,096 bytes\\), [3-8]\\d %, \\d+ s left$"));
    EXPECT_TRUE(progress.match(window->windowTitle()).hasMatch()) << window->windowTitle().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }));
    Pump(50);
    EXPECT_EQ(window->windowTitle(), connected);
    window->btnDisconnect->click();
    EXPECT_EQ(window->windowTitle(), "Korvane");
}
