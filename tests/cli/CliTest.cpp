// SPDX-License-Identifier: MIT
// korvane-cli end to end: the real program in a process of its own against the simulated drive,
// held against the real window doing the same job: the same bytes to the drive, the same track
// files and maps, the same texts for what it refuses.
#include "CliProcess.h"
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "ReadOptionsSetter.h"
#include "ReconnectLine.h"
#include "common/BusyFile.h"
#include "common/MapCheck.h"
#include "link/SerialLink.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kTracks = 4, kHeads = 2, kSectors = 8;

// Tracks 1 to 3 of head 1, from sector 5 of the first to sector 7 of each: 3 + 8 + 8 sectors.
const TRange kRange{"1", "3", "1", "5", "7"};

QStringList RangeArgs(const TRange &range)
{
    return {"--from", range.track + "," + range.head + "," + range.startSector, "--to",
            range.endTrack + "," + range.endSector};
}

// What a job leaves in a folder: every track file and map by name.
std::map<QString, QByteArray> TrackFiles(const QString &folder)
{
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({"*.trk", "*.trk.map"}, QDir::Files))
        files[name] = ReadFile(dir.filePath(name));
    return files;
}

// The summary --json prints: the output's last line.
QJsonObject Summary(const QByteArray &out)
{
    const QList<QByteArray> lines = out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

// The job's log as printed: the output without the summary and the final box's line.
QString PrintedLog(const QByteArray &out, const QString &box)
{
    QString text = QString::fromUtf8(out);
    const QString ending = box + "\n";
    const qsizetype at = text.lastIndexOf(ending);
    return at < 0 ? text : text.left(at);
}

class Cli : public TDiskFixture {
protected:
    Cli() : TDiskFixture(kTracks, kHeads, kSectors, 2024) {}

    // The simulated drive on an image of its own: a copy of the fixture's.
    QStringList DriveOnCopy(const QString &name, const QStringList &extra = {}) const
    {
        const QString path = work_.filePath(name);
        WriteFile(path, image_);
        return QStringList{"--image", path, "--geometry", QString("%1,%2,%3").arg(kTracks).arg(kHeads).arg(kSectors)}
               + extra;
    }

    struct TWindowJob {
        std::vector<TBoxSeen> boxes, writeQuestions;
        QString log;
        QByteArray rx;
    };

    // The window's job of command (0 read, 1 write) in folder: connected, Enter T, Start, the
    // question answered with choice, until its final box (or, when it asks and is cancelled,
    // its question) has shown.
    TWindowJob WindowJob(const QStringList &driveArgs, int command, const TRange &range, const QString &folder,
                         const QString &choice = {}, const QString &source = {}, int skipAfter = 0)
    {
        TWindowJob job;
        SimDrive drive(driveArgs);
        QDir::setCurrent(folder);
        {
            auto window = MakeWindow(drive.portPath());
            TModalAnswerer answerer;
            answerer.choice = choice;
            answerer.sourceFile = source;
            if (skipAfter > 0)
                SetReadOption(*window, "SkipAfter", skipAfter);
            EXPECT_TRUE(Connect(*window, drive.portPath()));
            FillRange(*window, range);
            StartJob(*window, command);
            // A question before the job, if any, is answered within StartJob: once a box has shown and
            // no job runs, the job's own box is queued, and shown now.
            EXPECT_TRUE(WaitUntil([&] { return !answerer.boxes.empty() && window->JobNow().JobMode == 0; }, 240000))
                << LogText(*window).toStdString();
            Pump(100);
            window->ShowQueuedNow();
            job.boxes = answerer.boxes;
            job.writeQuestions = answerer.writeQuestions;
            job.log = LogText(*window);
        }
        job.rx = drive.received();
        QDir::setCurrent(work_.path());
        return job;
    }

    // The box the window shows when Start refuses the fields (the port closed: nothing could go out).
    QString WindowRefusal(int command, const TRange &range, const QString &source = {})
    {
        auto window = MakeWindow();
        TModalAnswerer answerer;
        answerer.sourceFile = source;
        FillRange(*window, range);
        window->cbCommand->setCurrentIndex(command);
        window->Button4->setEnabled(true);
        window->Button4->click();
        EXPECT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(window->JobNow().JobMode, 0);
        return answerer.boxes.empty() ? QString() : answerer.boxes[0].text;
    }
};

} // namespace

TEST_F(Cli, PortsListsWhatTheWindowOffers)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath() + ":" + kMissingPort);
    QStringList offered;
    for (int i = 0; i < window->cbPort->count(); ++i)
        offered << window->cbPort->itemText(i);
    ASSERT_TRUE(offered.contains(drive.portPath()));

    const TCliResult ports = RunCli({"ports"}, work_.path());
    EXPECT_EQ(ports.exitCode, 0) << ports.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(ports.out).split('\n', Qt::SkipEmptyParts), offered);
}

// The same range read by the window and by the program, each from a drive of its own: the same
// items on the wire, the same files and maps, the same log lines; a summary that adds up.
TEST_F(Cli, ReadEqualsTheWindowsRead)
{
    const QString windowFolder = Folder("window"), cliFolder = Folder("cli");
    const TWindowJob window = WindowJob(DriveArgs(), 0, kRange, windowFolder);
    ASSERT_EQ(window.boxes.size(), 1u);
    ASSERT_EQ(window.boxes[0].text, "Good read");

    SimDrive drive(DriveArgs());
    const TCliResult cli
        = RunCli(QStringList{"read", "--port", drive.portPath(), "--dir", cliFolder, "--json"} + RangeArgs(kRange),
                 work_.path());
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    EXPECT_EQ(drive.received(), window.rx);
    EXPECT_EQ(TrackFiles(cliFolder), TrackFiles(windowFolder));
    EXPECT_EQ(TrackFiles(cliFolder).size(), 6u);
    for (const auto &[name, bytes] : TrackFiles(cliFolder))
        if (name.endsWith(".map"))
            ExpectMapAccepted(QDir(cliFolder).filePath(name));
    // The window's log goes on with what the drive answers after the job; the job's own part is the same.
    const QString log = PrintedLog(cli.out, "Good read");
    EXPECT_TRUE(log.endsWith("Read track:00003 head:1 sector:007..Ok\n")) << log.toStdString();
    // The window's end box, its counts below it.
    EXPECT_TRUE(cli.out.contains("\nGood read\n" + window.boxes[0].detail.toUtf8() + "\n")) << cli.out.toStdString();
    EXPECT_TRUE(window.boxes[0].detail.startsWith("Finished: ")) << window.boxes[0].detail.toStdString();
    EXPECT_TRUE(window.log.startsWith(log.chopped(1))) << log.toStdString() << "\n---\n" << window.log.toStdString();

    const QJsonObject summary = Summary(cli.out);
    EXPECT_EQ(summary["mode"].toString(), "read");
    EXPECT_EQ(summary["sectors_planned"].toInt(), 19);
    EXPECT_EQ(summary["sectors_stored"].toInt(), 19);
    EXPECT_EQ(summary["sectors_bad"].toInt(), 0);
    EXPECT_EQ(summary["sectors_untried"].toInt(), 0);
    EXPECT_EQ(summary["sectors_good"].toInt(), 19);
    EXPECT_EQ(summary["ended"].toString(), "finished");
    EXPECT_EQ(summary["exit_status"].toInt(), 0);
    EXPECT_FALSE(summary["stopped"].toBool());
    EXPECT_TRUE(summary["error"].isNull());
    EXPECT_GE(summary["seconds"].toDouble(), 0.0);
    // Standard error is no terminal here: plain progress lines, the last one the job's end.
    EXPECT_TRUE(cli.err.trimmed().split('\n').last().startsWith("Read 19 of 19 sectors (9,728 bytes), 100 %")) << cli.err.toStdString();
}

// --skip-after reads in the phases Read Options' skip-ahead does: a stretch of four bad sectors
// on track 2 gives the same items on the wire, files and maps, and a summary that counts them.
TEST_F(Cli, SkipAfterReadsInTheWindowsPhases)
{
    const QString windowFolder = Folder("window"), cliFolder = Folder("cli");
    QStringList damage;
    for (int s = 1; s <= 4; ++s)
        damage << "--weak-sector" << QString("2,1,%1").arg(s);
    const TWindowJob window = WindowJob(DriveArgs(damage), 0, kRange, windowFolder, {}, {}, 1);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "Read done: 4 bad sectors");
    EXPECT_TRUE(window.log.contains("\nTrimming: 1 stretch, 6 sectors untried\n")) << window.log.toStdString();

    SimDrive drive(DriveArgs(damage));
    const TCliResult cli = RunCli(QStringList{"read", "--port", drive.portPath(), "--dir", cliFolder, "--json",
                                              "--skip-after", "1"}
                                      + RangeArgs(kRange),
                                  work_.path());
    EXPECT_EQ(cli.exitCode, 1) << cli.err.toStdString();
    EXPECT_EQ(drive.received(), window.rx);
    EXPECT_EQ(TrackFiles(cliFolder), TrackFiles(windowFolder));
    ExpectMap(QDir(cliFolder).filePath("01_0002.trk.map"), {1, 2, 3, 4}, {});
    EXPECT_TRUE(PrintedLog(cli.out, "Read done: 4 bad sectors").contains("\nScraping: 1 sector\n")) << cli.out.toStdString();
    // The last progress line is the last phase's own, named.
    EXPECT_TRUE(cli.err.trimmed().split('\n').last().startsWith("Read, scraping: 1 of 1 sector, 100 %")) << cli.err.toStdString();
    const QJsonObject summary = Summary(cli.out);
    EXPECT_EQ(summary["sectors_bad"].toInt(), 4);
    EXPECT_EQ(summary["sectors_untried"].toInt(), 0);
}

// What Start refuses, the program refuses with the window's words, exit status 2 and nothing
// sent; so a port that cannot be opened.
TEST_F(Cli, RefusedFieldsAndPortsSayWhatTheWindowSaysAndSendNothing)
{
    const QString source = work_.filePath("short.bin");
    WriteFile(source, MakeRandomBytes(700, 3));
    struct TCase {
        const char *name;
        int command;
        TRange range;
        bool withSource;
        std::int64_t needsDiskBelow = 0; // the refusal holds on a disk with less free than this
    };
    const TCase cases[] = {
        {"start track not hexadecimal", 0, {"1g", "1g", "0", "0", "0"}, false},
        {"end sector above 7FFFFFFF", 0, {"0", "0", "0", "0", "80000000"}, false},
        {"start track above end track", 0, {"2", "1", "0", "0", "0"}, false},
        {"start sector above end sector", 0, {"0", "0", "0", "5", "3"}, false},
        {"head empty", 0, {"0", "0", "", "0", "0"}, false},
        {"buffer with a control character", 0, {"0", "0", "0", "0", "0", "\x01"}, false},
        {"write buffer not decimal", 1, {"0", "0", "0", "0", "0", "abc"}, true},
        {"write source too short", 1, {"0", "0", "0", "0", "1"}, true},
        // 2,147,483,647 sectors are a terabyte of track files, more than this machine's disk holds.
        {"a range larger than the disk", 0, {"0", "0", "0", "0", "7FFFFFFE"}, false, std::int64_t{0x7FFFFFFF} * 512},
    };
    SimDrive drive(DriveArgs());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDiskBelow > 0 && QStorageInfo(work_.path()).bytesAvailable() >= c.needsDiskBelow)
            continue;
        const QString expected = WindowRefusal(c.command, c.range, c.withSource ? source : QString());
        ASSERT_FALSE(expected.isEmpty());
        QStringList args{c.command == 0 ? "read" : "write", "--port", drive.portPath(), "--buffer", c.range.buffer};
        args += RangeArgs(c.range);
        if (c.withSource)
            args << "--source" << source << "--yes";
        const TCliResult cli = RunCli(args, work_.path());
        EXPECT_EQ(cli.exitCode, 2);
        // The disk's free bytes move on between the two runs as other programs write.
        const QRegularExpression freeBytes("the [0-9,]+ bytes free");
        EXPECT_EQ(QString::fromUtf8(cli.err).trimmed().replace(freeBytes, "the N bytes free"),
                  QString(expected).replace(freeBytes, "the N bytes free"));
        EXPECT_TRUE(cli.out.isEmpty()) << cli.out.toStdString();
    }
    EXPECT_TRUE(drive.received().isEmpty()) << drive.received().toStdString();
    EXPECT_TRUE(TrackFiles(work_.path()).empty());

    // A port missing, and one another program holds: the window's box on Connect, and no job.
    TSerialLink holder;
    holder.setPort(drive.portPath());
    ASSERT_TRUE(holder.PortOpen());
    auto window = MakeWindow(drive.portPath() + ":" + kMissingPort);
    TModalAnswerer answerer;
    for (const QString &port : {QString(kMissingPort), drive.portPath()}) {
        SCOPED_TRACE(port.toStdString());
        answerer.boxes.clear();
        EXPECT_FALSE(Connect(*window, port));
        ASSERT_EQ(answerer.boxes.size(), 1u);
        const TCliResult cli
            = RunCli(QStringList{"read", "--port", port, "--dir", Folder("never"), "--json"} + RangeArgs(kRange),
                     work_.path());
        EXPECT_EQ(cli.exitCode, 2);
        EXPECT_EQ(QString::fromUtf8(cli.err).trimmed(), answerer.boxes[0].text);
        EXPECT_EQ(Summary(cli.out)["error"].toString(), answerer.boxes[0].text);
        EXPECT_EQ(Summary(cli.out)["exit_status"].toInt(), 2);
        EXPECT_EQ(Summary(cli.out)["ended"].toString(), "failed");
    }
    EXPECT_TRUE(TrackFiles(Folder("never")).empty());
}

// A --dir that names a file, or nothing, is refused as what it is before the port is opened.
TEST_F(Cli, ADirThatIsNoFolderSaysWhatItIs)
{
    SimDrive drive(DriveArgs());
    const QString file = work_.filePath("a-file");
    WriteFile(file, "x");
    const struct {
        QString dir, says;
    } cases[] = {
        {file, "--dir " + file + " is a file, not a folder"},
        {work_.filePath("missing"), "The folder " + work_.filePath("missing") + " does not exist"},
    };
    for (const auto &c : cases) {
        const TCliResult cli = RunCli(QStringList{"read", "--port", drive.portPath(), "--dir", c.dir} + RangeArgs(kRange),
                                      work_.path());
        EXPECT_EQ(cli.exitCode, 2);
        EXPECT_TRUE(QString::fromUtf8(cli.err).contains(c.says)) << cli.err.toStdString();
    }
    EXPECT_TRUE(drive.received().isEmpty());
}

// A command line that makes no sense is refused with the usage, before anything is looked at.
TEST_F(Cli, BadUsageIsRefusedWithTheUsage)
{
    SimDrive drive(DriveArgs());
    const QStringList read = QStringList{"read", "--port", drive.portPath()} + RangeArgs(kRange);
    struct TCase {
        QStringList args;
        const char *says;
    };
    const TCase cases[] = {
        {{}, "a command is needed"},
        {{"erase"}, "unknown command \"erase\""},
        {read + QStringList{"--baud", "12345"}, "--baud 12345 is not a rate the port offers"},
        {read + QStringList{"--baud", "fast"}, "--baud fast is not a rate the port offers"},
        {read + QStringList{"--resume", "--overwrite"}, "--resume and --overwrite exclude each other"},
        {read + QStringList{"--retries", "100"}, "--retries takes a whole number from 0 to 99"},
        {read + QStringList{"--yes"}, "--yes is not an option of read"},
        {read + QStringList{"--colour"}, "unknown option --colour"},
        {{"read", "--from", "1,1,5", "--to", "3,7"}, "read needs --port"},
        {{"read", "--port", drive.portPath(), "--from", "1,5", "--to", "3,7"}, "--from takes TRACK,HEAD,SECTOR"},
        {{"write", "--port", drive.portPath(), "--from", "0,0,0", "--to", "0,0", "--yes"}, "write needs --source"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TCliResult cli = RunCli(c.args, work_.path());
        EXPECT_EQ(cli.exitCode, 2);
        EXPECT_TRUE(cli.err.contains(c.says)) << cli.err.toStdString();
        EXPECT_TRUE(cli.err.contains("Usage:\n  korvane-cli ports")) << cli.err.toStdString();
    }
    EXPECT_TRUE(drive.received().isEmpty());
    const TCliResult help = RunCli({"--help"}, work_.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage:\n")) << help.out.toStdString();
}

// A read with a sector the drive cannot read ends with status 1 and the sector bad in its map.
// Over those files the program asks what the window asks, sends nothing and exits with status 2,
// unless told: --resume reads what the window's Resume reads, --overwrite the whole range.
TEST_F(Cli, ExistingTrackFilesAreKeptUnlessResumeOrOverwriteIsGiven)
{
    const QString cliFolder = Folder("cli"), windowFolder = Folder("window");
    SimDrive weak(DriveArgs({"--weak-sector", "2,1,4"}));
    const TCliResult first
        = RunCli(QStringList{"read", "--port", weak.portPath(), "--dir", cliFolder, "--json"} + RangeArgs(kRange),
                 work_.path());
    EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("Read track:00002 head:1 sector:004..Bad")) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("\nRead done: 1 bad sector\nFinished: 19 sectors, 18 good, 1 bad, 0 untried\n"))
        << first.out.toStdString();
    EXPECT_EQ(Summary(first.out)["sectors_bad"].toInt(), 1);
    EXPECT_EQ(Summary(first.out)["sectors_stored"].toInt(), 19);
    EXPECT_EQ(Summary(first.out)["exit_status"].toInt(), 1);
    ExpectMap(QDir(cliFolder).filePath("01_0002.trk.map"), {4}, {});
    for (const auto &[name, bytes] : TrackFiles(cliFolder))
        WriteFile(QDir(windowFolder).filePath(name), bytes);
    const auto kept = TrackFiles(cliFolder);

    // Asked, and cancelled: the window's question, word for word.
    const TWindowJob asked = WindowJob(DriveArgs(), 0, kRange, windowFolder);
    ASSERT_EQ(asked.boxes.size(), 1u);
    for (const QStringList &choice : {QStringList{}, QStringList{"--json"}}) {
        SimDrive drive(DriveArgs());
        const TCliResult cli
            = RunCli(QStringList{"read", "--port", drive.portPath(), "--dir", cliFolder} + choice + RangeArgs(kRange),
                     work_.path());
        EXPECT_EQ(cli.exitCode, 2);
        EXPECT_TRUE(cli.err.startsWith(asked.boxes[0].text.toUtf8() + "\n")) << cli.err.toStdString();
        EXPECT_TRUE(cli.err.contains("--resume")) << cli.err.toStdString();
        EXPECT_TRUE(drive.received().isEmpty());
        EXPECT_EQ(TrackFiles(cliFolder), kept);
    }

    const TWindowJob resumed = WindowJob(DriveArgs(), 0, kRange, windowFolder, "Resume");
    ASSERT_EQ(resumed.boxes.size(), 2u);
    EXPECT_EQ(resumed.boxes[1].text, "Good read");
    SimDrive drive(DriveArgs());
    const TCliResult cli = RunCli(
        QStringList{"read", "--port", drive.portPath(), "--dir", cliFolder, "--resume"} + RangeArgs(kRange), work_.path());
    EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    EXPECT_EQ(drive.received(), resumed.rx);
    EXPECT_TRUE(drive.received().contains("s00002,1\rr,004,1\rB0,0\r"));
    EXPECT_EQ(TrackFiles(cliFolder), TrackFiles(windowFolder));
    EXPECT_EQ(ReadFile(QDir(cliFolder).filePath("01_0002.trk")), Sectors(2, 1, 0, kSectors));

    // Overwrite reads the range again, as a fresh read does.
    SimDrive again(DriveArgs());
    const TCliResult overwrite = RunCli(
        QStringList{"read", "--port", again.portPath(), "--dir", cliFolder, "--overwrite"} + RangeArgs(kRange),
        work_.path());
    EXPECT_EQ(overwrite.exitCode, 0) << overwrite.err.toStdString();
    EXPECT_EQ(again.received().count("B0,0\r"), 19);
    EXPECT_EQ(TrackFiles(cliFolder), TrackFiles(windowFolder));
}

// An overwrite that could not write one of the range's track files would fail there, after
// emptying the ones before it: it is refused before anything is sent, every file and map kept,
// in the window's words.
TEST_F(Cli, AnOverwriteThatCannotWriteEveryTrackFileChangesNothing)
{
    const QString folder = Folder("cli");
    {
        SimDrive drive(DriveArgs());
        const TCliResult first
            = RunCli(QStringList{"read", "--port", drive.portPath(), "--dir", folder} + RangeArgs(kRange), work_.path());
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    }
    const TBusyFile busy(QDir(folder).filePath("01_0003.trk").toStdString());
    if (!busy.Busy())
        GTEST_SKIP() << "this system lets a running program's file be written";
    const auto kept = TrackFiles(folder);

    const TWindowJob window = WindowJob(DriveArgs(), 0, kRange, folder, "Overwrite");
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_TRUE(window.boxes[0].text.startsWith("The track file 01_0003.trk cannot be written: "))
        << window.boxes[0].text.toStdString();
    EXPECT_FALSE(window.rx.contains('\r')) << "no command went out: " << window.rx.toStdString();
    SimDrive drive(DriveArgs());
    const TCliResult cli = RunCli(
        QStringList{"read", "--port", drive.portPath(), "--dir", folder, "--overwrite"} + RangeArgs(kRange), work_.path());
    EXPECT_EQ(cli.exitCode, 2);
    EXPECT_TRUE(cli.err.contains(window.boxes[0].text.toUtf8())) << cli.err.toStdString();
    EXPECT_TRUE(drive.received().isEmpty());
    EXPECT_EQ(TrackFiles(folder), kept);
}

// Two reads into one folder would mix two drives' sectors under maps that claim both: while one
// job holds the range's files, a second is refused before it sends anything, naming the file
// and the process. A holder that is gone (killed) leaves a lock the next job takes over.
TEST_F(Cli, ASecondJobOverTheSameFilesIsRefusedUntilTheFirstIsGone)
{
    const QString folder = Folder("cli");
    SimDrive stalled(DriveArgs({"--stop-after", "10"}));
    QProcess first;
    StartCli(first, QStringList{"read", "--port", stalled.portPath(), "--dir", folder} + RangeArgs(kRange), work_.path());
    QByteArray out;
    ASSERT_TRUE(WaitUntil([&] {
        out += first.readAllStandardOutput();
        return out.contains("..Ok\n") || first.state() == QProcess::NotRunning;
    }, 60000)) << out.toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << out.toStdString();
    const QByteArray holder = "The track file 01_0001.trk is being written by another job: process "
                              + QByteArray::number(first.processId());
    for (const QStringList &choice : {QStringList{}, QStringList{"--overwrite"}}) {
        SimDrive second(DriveArgs());
        const TCliResult cli = RunCli(
            QStringList{"read", "--port", second.portPath(), "--dir", folder} + choice + RangeArgs(kRange), work_.path());
        EXPECT_EQ(cli.exitCode, 2);
        EXPECT_TRUE(cli.err.contains(holder)) << cli.err.toStdString();
        EXPECT_TRUE(cli.err.contains("holds 01_0001.trk.lock")) << cli.err.toStdString();
        EXPECT_TRUE(second.received().isEmpty());
    }

    first.kill();
    FinishCli(first);
    ASSERT_TRUE(QFile::exists(QDir(folder).filePath("01_0001.trk.lock"))) << "a killed job leaves its lock";
    SimDrive drive(DriveArgs());
    const TCliResult cli = RunCli(
        QStringList{"read", "--port", drive.portPath(), "--dir", folder, "--overwrite"} + RangeArgs(kRange), work_.path());
    EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    EXPECT_EQ(ReadFile(QDir(folder).filePath("01_0002.trk")), Sectors(2, 1, 0, kSectors));
    EXPECT_EQ(QDir(folder).entryList({"*.lock"}, QDir::Files), QStringList{}) << "the job's locks go with it";
}

// A write is confirmed by --yes alone: without it the window's question is printed and nothing
// goes out; with it the drive gets what the window sends and its image ends the same.
TEST_F(Cli, WriteWithYesEqualsTheWindowsWriteAndWithoutItSendsNothing)
{
    const TRange range{"0", "0", "1", "2", "3"};
    const QString source = work_.filePath("source.bin");
    WriteFile(source, MakeRandomBytes(2 * 512, 11));
    const TWindowJob window = WindowJob(DriveOnCopy("window.img"), 1, range, work_.path(), {}, source);
    ASSERT_EQ(window.boxes.size(), 1u);
    ASSERT_EQ(window.boxes[0].text, "Good write");
    ASSERT_EQ(window.writeQuestions.size(), 1u);

    SimDrive drive(DriveOnCopy("cli.img"));
    const QStringList args = QStringList{"write", "--port", drive.portPath(), "--source", source, "--json"}
                             + RangeArgs(range);
    const TCliResult asked = RunCli(args, work_.path());
    EXPECT_EQ(asked.exitCode, 2);
    EXPECT_TRUE(asked.err.startsWith(window.writeQuestions[0].text.toUtf8() + "\n"))
        << asked.err.toStdString() << "\n---\n" << window.writeQuestions[0].text.toStdString();
    EXPECT_TRUE(asked.err.contains("--yes")) << asked.err.toStdString();
    EXPECT_EQ(Summary(asked.out)["exit_status"].toInt(), 2);
    EXPECT_TRUE(drive.received().isEmpty());
    EXPECT_EQ(ReadFile(work_.filePath("cli.img")), image_);

    const TCliResult cli = RunCli(args + QStringList{"--yes"}, work_.path());
    EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    EXPECT_EQ(drive.received(), window.rx);
    EXPECT_EQ(ReadFile(work_.filePath("cli.img")), ReadFile(work_.filePath("window.img")));
    EXPECT_NE(ReadFile(work_.filePath("cli.img")), image_);
    EXPECT_TRUE(cli.out.contains("\nGood write\n")) << cli.out.toStdString();
    const QString log = PrintedLog(cli.out, "Good write");
    EXPECT_TRUE(window.log.startsWith(log.chopped(1))) << log.toStdString() << "\n---\n" << window.log.toStdString();
    const QJsonObject summary = Summary(cli.out);
    EXPECT_EQ(summary["mode"].toString(), "write");
    EXPECT_EQ(summary["sectors_planned"].toInt(), 2);
    EXPECT_EQ(summary["sectors_written"].toInt(), 2);
    EXPECT_EQ(summary["exit_status"].toInt(), 0);
}

// A write that goes wrong on the drive ends at once with the window's box on standard error,
// in the summary, and status 2.
TEST_F(Cli, AWriteThatFailsOnTheDriveEndsWithStatus2)
{
    const QString source = work_.filePath("source.bin");
    WriteFile(source, MakeRandomBytes(512, 12));
    SimDrive drive(DriveOnCopy("cli.img", {"--corrupt-write", "0,1,2"}));
    const TCliResult cli = RunCli(QStringList{"write", "--port", drive.portPath(), "--source", source, "--verify",
                                              "--yes", "--json"}
                                      + RangeArgs({"0", "0", "1", "2", "2"}),
                                  work_.path());
    EXPECT_EQ(cli.exitCode, 2) << cli.err.toStdString();
    const QString error = Summary(cli.out)["error"].toString();
    EXPECT_TRUE(error.startsWith("Verify failed at track 00000 head 1 sector 002: byte 01F is ")) << error.toStdString();
    EXPECT_TRUE(QString::fromUtf8(cli.err).split('\n').contains(error)) << cli.err.toStdString();
    EXPECT_FALSE(cli.out.contains("Good write")) << cli.out.toStdString();
}

// Ctrl+C is Stop Job: the sector being read is stored, nothing more goes out, the files and
// maps hold every sector the log names, and the status is 130.
TEST_F(Cli, CtrlCStopsTheReadAtASafePointWithItsFilesFinal)
{
    SimDrive drive(DriveArgs({"--latency-ms", "20"}));
    QProcess process;
    StartCli(process,
             QStringList{"read", "--port", drive.portPath(), "--json"} + RangeArgs({"0", "3", "1", "0", "7"}),
             work_.path());
    QByteArray out;
    ASSERT_TRUE(WaitUntil([&] {
        out += process.readAllStandardOutput();
        return out.count("..Ok\n") >= 3 || process.state() == QProcess::NotRunning;
    }, 60000)) << out.toStdString();
    PressCtrlC(process);
    const TCliResult cli = FinishCli(process);
    out += cli.out;

    EXPECT_EQ(cli.exitCode, 130) << cli.err.toStdString();
    const int stored = int(out.count("..Ok\n"));
    EXPECT_LT(stored, 32) << "stopped before the range's end";
    EXPECT_TRUE(out.contains("\nRead stopped: " + QByteArray::number(stored) + " sectors stored\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\nRead stopped\nStopped: 32 sectors, " + QByteArray::number(stored) + " good, 0 bad, "
                             + QByteArray::number(32 - stored) + " untried\n"))
        << out.toStdString();
    // No sector is left half read: after the last display at most the next sector's seek went out.
    const QByteArray rx = drive.received();
    const QByteArray after = rx.mid(rx.lastIndexOf("B0,0\r") + 5);
    EXPECT_TRUE(QRegularExpression("^(s0000[0-3],1\r)?$").match(QString::fromLatin1(after)).hasMatch())
        << after.toStdString();
    QByteArray files;
    for (const auto &[name, bytes] : TrackFiles(work_.path()))
        if (name.endsWith(".trk"))
            files += bytes;
    EXPECT_EQ(files.size(), stored * 512);
    QByteArray expected;
    for (int track = 0; track <= 3; ++track)
        expected += Sectors(track, 1, 0, kSectors);
    EXPECT_EQ(files, expected.left(stored * 512));
    long long good = 0;
    for (const auto &[name, bytes] : TrackFiles(work_.path()))
        if (name.endsWith(".map"))
            good += qsizetype(MapSectors(work_.filePath(name), "+").size());
    EXPECT_EQ(good, stored);
    const QJsonObject summary = Summary(out);
    EXPECT_TRUE(summary["stopped"].toBool());
    EXPECT_EQ(summary["exit_status"].toInt(), 130);
    EXPECT_EQ(summary["sectors_stored"].toInt(), stored);
    EXPECT_EQ(summary["sectors_untried"].toInt(), 32 - stored);
    EXPECT_EQ(summary["sectors_good"].toInt(), stored);
    EXPECT_EQ(summary["ended"].toString(), "stopped");
}

// A port that hangs up mid-read is opened again once it is back, as the window does it, and the
// job goes on from the start of its sector to files equal to the image.
TEST_F(Cli, ALostPortIsOpenedAgainAndTheReadGoesOn)
{
    TReconnectLine line(work_.path());
    // Ctrl-Z, the level command, two sectors' seek, read and display, then sector 2's seek and
    // read: its display goes unanswered.
    auto first = line.Start(DriveArgs({"--hangup-after", "10"}));
    QProcess process;
    StartCli(process, QStringList{"read", "--port", line.Port()} + RangeArgs({"0", "1", "1", "0", "7"}), work_.path());
    QByteArray out;
    ASSERT_TRUE(WaitUntil([&] {
        out += process.readAllStandardOutput();
        return out.contains("korvane-cli opens it again once it is back") || process.state() == QProcess::NotRunning;
    }, 30000)) << out.toStdString();
    line.Unplug();
    Pump(1500); // a few tries at a name whose drive is gone
    first.reset();
    const auto second = line.Start(DriveArgs());
    const TCliResult cli = FinishCli(process);
    out += cli.out;

    EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString() << out.toStdString();
    EXPECT_EQ(out.count("\nPaused: "), 1) << out.toStdString();
    EXPECT_EQ(out.count("\nResumed: the read job goes on from track 00000 head 1 sector 002\n"), 1) << out.toStdString();
    EXPECT_EQ(out.count(" is back\n"), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("Ctrl+C ends it")) << out.toStdString();
    EXPECT_FALSE(out.contains("Tools >")) << "the window's menu is not the console's";
    for (int track = 0; track <= 1; ++track)
        EXPECT_EQ(ReadFile(work_.filePath(QString("01_%1.trk").arg(track, 4, 10, QChar('0')))),
                  Sectors(track, 1, 0, kSectors))
            << "track " << track;
}

// A drive that talks on without a line end is printed as it comes, in pieces of 64 KiB, rather
// than held whole until a line end that may never come.
TEST_F(Cli, ALineWithoutEndIsPrintedInPiecesOf64KiB)
{
    constexpr int kFlood = 200000, kPiece = 64 * 1024;
    const QString path = work_.filePath("flood.txt");
    WriteFile(path, "flood\n");
    SimDrive drive(DriveArgs({"--flood", QString::number(kFlood), "--flood-one-line"}));
    const TCliResult cli = RunCli({"send", "--port", drive.portPath(), "--script", path}, work_.path());
    EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    const QList<QByteArray> lines = cli.out.split('\n');
    const qsizetype first = lines.indexOf("flood") + 1;
    ASSERT_GT(first, 0) << cli.out.left(200).toStdString();
    QByteArray text;
    qsizetype at = first;
    for (; at < lines.size() && lines[at].size() == kPiece; ++at)
        text += lines[at];
    ASSERT_LT(at, lines.size());
    text += lines[at];
    EXPECT_EQ(at - first, kFlood / kPiece) << "whole pieces, then the rest";
    EXPECT_EQ(text.size(), kFlood);
    EXPECT_TRUE(text.startsWith("LOG 00000000: ")) << text.left(40).toStdString();
    EXPECT_EQ(text.count("LOG "), (kFlood + 60) / 61) << "nothing lost or doubled at a piece's edge";
}

// Lines sent as the window's Run Script sends a file's: the same bytes to the drive, the same
// answers printed, and a refused line stops it with the window's words and status 2, unless it
// begins with '-'.
TEST_F(Cli, SendRunsAScriptAsTheWindowDoes)
{
    struct TCase {
        QByteArray script;
        int exitCode;
    } const cases[] = {{"# wake\n/2\n-bogus\n\n/1\n", 0}, {"/2\nbogus\n/1\n", 2}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const QString path = work_.filePath("drive.txt");
        WriteFile(path, c.script);
        QByteArray windowRx;
        QString windowLog;
        std::vector<TBoxSeen> windowBoxes;
        {
            SimDrive drive(DriveArgs());
            auto window = MakeWindow(drive.portPath());
            TModalAnswerer answerer;
            answerer.sourceFile = path;
            ASSERT_TRUE(Connect(*window, drive.portPath()));
            window->RunScript1->trigger();
            // Ended, and what it logged shown: the job ends on the port's thread before the window
            // has taken its last lines.
            ASSERT_TRUE(WaitUntil([&] {
                return window->JobNow().JobMode == 0
                       && (c.exitCode == 0 ? LogText(*window).contains("Script done: 3 lines sent") : !answerer.boxes.empty());
            }));
            Pump(100);
            windowRx = drive.received();
            windowLog = LogText(*window);
            windowBoxes = answerer.boxes;
        }
        SimDrive drive(DriveArgs());
        const TCliResult cli = RunCli({"send", "--port", drive.portPath(), "--script", path}, work_.path());
        EXPECT_EQ(cli.exitCode, c.exitCode) << cli.err.toStdString();
        EXPECT_EQ(drive.received(), windowRx);
        // The log's first line names the script and how to stop it, the rest is the drive's.
        const QString out = QString::fromUtf8(cli.out);
        EXPECT_TRUE(out.startsWith("Script " + QDir::toNativeSeparators(path) + ": 3 lines; Ctrl+C ends it\n"))
            << out.toStdString();
        EXPECT_EQ(out.mid(out.indexOf('\n')), windowLog.mid(windowLog.indexOf('\n'))) << windowLog.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(windowBoxes.empty());
            EXPECT_TRUE(out.endsWith("Script done: 3 lines sent\n")) << out.toStdString();
        } else {
            ASSERT_EQ(windowBoxes.size(), 1u);
            EXPECT_TRUE(QString::fromUtf8(cli.err).split('\n').contains(windowBoxes[0].text)) << cli.err.toStdString();
        }
    }

    // Lines given on the command line go out as they stand, the first at once.
    SimDrive drive(DriveArgs());
    const TCliResult lines = RunCli({"send", "--port", drive.portPath(), "--json", "/2", "--", "-bogus"}, work_.path());
    EXPECT_EQ(lines.exitCode, 2) << lines.err.toStdString();
    EXPECT_EQ(drive.received(), "/2\r-bogus\r");
    EXPECT_TRUE(lines.err.contains("to script line 2 of 2, \"-bogus\"; the script stopped there")) << lines.err.toStdString();
    EXPECT_EQ(Summary(lines.out)["exit_status"].toInt(), 2);
    EXPECT_EQ(Summary(lines.out)["mode"].toString(), "send");
}
