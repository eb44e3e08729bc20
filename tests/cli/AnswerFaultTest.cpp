// SPDX-License-Identifier: MIT
// A drive whose answers are shaped otherwise than the plain case, through korvane-cli against the
// simulated drive: a '>' in a column of characters and chunks ending right after it, status
// lines of the drive's own, blank lines before a dump, stray prompts, a drive that does not echo,
// data bytes heard wrong. The drive's image, not the program, says what a sector holds: no sector
// is marked good unless it holds the image's bytes.
#include "CliProcess.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 5, kHeads = 1, kSectors = 48; // 240 sectors

class AnswerFaults : public TDiskFixture {
protected:
    AnswerFaults() : TDiskFixture(kTracks, kHeads, kSectors, 4242) {}

    // Every sector the maps call good holds the image's bytes; returns the sectors not good.
    int ExpectGoodSectorsExact(const QString &folder) const
    {
        int notGood = 0;
        for (int track = 0; track < kTracks; ++track) {
            const QString file = QDir(folder).filePath(
                QString("00_%1.trk").arg(QString::number(track, 16).toUpper().rightJustified(4, '0')));
            const QByteArray bytes = ReadFile(file);
            const std::vector<long long> good = MapSectors(file + ".map", "+");
            for (const long long sector : good)
                EXPECT_EQ(bytes.mid(int(sector) * 512, 512), Sectors(track, 0, int(sector), 1))
                    << "track " << track << " sector " << sector << " marked good";
            notGood += kSectors - int(good.size());
        }
        return notGood;
    }
};

struct TFaultCase {
    const char *name;
    QStringList drive;
};

// Every case with and without retry passes: with three, every sector ends good and exact; with
// none, each sector not good has its reason in the log.
TEST_F(AnswerFaults, ReadsThroughOddlyShapedAnswersStoreOnlyTheImagesBytes)
{
    const QStringList chunked{"--chunk", "random:1-64", "--gap-us", "20"};
    const TFaultCase cases[] = {
        {"a column of characters, every '>' ending a chunk", QStringList{"--char-column", "--split-at-gt"} + chunked},
        {"status lines after 5 % of the echoes", QStringList{"--status-line", "5", "--seed", "7"} + chunked},
        {"blank lines before some dumps", {"--blank-dump", "3,50,51,52,140"}},
        {"stray prompts", {"--extra-prompt", "40,41,300,302,555"}},
        {"no echo", {"--no-echo"}},
    };
    int run = 0;
    for (const TFaultCase &c : cases) {
        for (const int retries : {3, 0}) {
            SCOPED_TRACE(std::string(c.name) + (retries ? ", three retry passes" : ", no retry pass"));
            const QString folder = Folder(QString("run%1").arg(run++));
            SimDrive drive(DriveArgs(c.drive));
            const TCliResult cli = RunCli({"read", "--port", drive.portPath(), "--dir", folder, "--from", "0,0,0", "--to",
                                           QString("%1,%2").arg(kTracks - 1).arg(kSectors - 1, 0, 16),
                                           "--retries", QString::number(retries)},
                                          work_.path());
            const QString log = QString::fromUtf8(cli.out);
            const int notGood = ExpectGoodSectorsExact(folder);
            if (retries > 0) {
                EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString();
                EXPECT_EQ(notGood, 0) << log.toStdString();
            } else {
                EXPECT_EQ(cli.exitCode, notGood == 0 ? 0 : 1) << cli.err.toStdString();
                // Each bad sector says why.
                const QRegularExpression bad("sector:([0-9A-F]{3})\\.\\.Bad(.*)$", QRegularExpression::MultilineOption);
                int reasons = 0;
                for (auto match = bad.globalMatch(log); match.hasNext();) {
                    const QString why = match.next().captured(2);
                    EXPECT_TRUE(why.startsWith(" (") || why.startsWith(" Error")) << why.toStdString();
                    ++reasons;
                }
                EXPECT_EQ(reasons, notGood) << log.toStdString();
            }
            if (c.drive.contains("--no-echo")) {
                EXPECT_EQ(log.count("does not repeat the lines it is sent"), 1) << log.toStdString();
            }
            if (c.drive.contains("--extra-prompt")) {
                EXPECT_TRUE(log.contains("Out of step: a prompt came")) << log.toStdString();
            }
        }
    }
}

// A data byte the drive heard as another value: the sector's buffer is filled again before its
// write goes out, and the image ends exact; three times on one sector stop the job there, with
// nothing written to that sector.
TEST_F(AnswerFaults, AWriteNeverWritesAByteTheDriveHeardWrong)
{
    const QByteArray data = MakeRandomBytes(16 * 512, 9);
    const QString source = work_.filePath("source.bin");
    WriteFile(source, data);
    const QStringList write{"write", "--from", "1,0,0", "--to", "1,F", "--source", source, "--yes"};
    {
        // Heard wrong: byte 100 of the first sector, then byte 1 of the fourth one's first fill.
        SimDrive drive(DriveArgs({"--echo-error", QString("100,%1").arg(100 + 3 * 512 + 1)}));
        const TCliResult cli = RunCli(QStringList{write.first(), "--port", drive.portPath()} + write.mid(1), work_.path());
        EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString() << cli.out.toStdString();
        QByteArray expected = image_;
        expected.replace(kSectors * 512, data.size(), data);
        EXPECT_EQ(ReadFile(imagePath_), expected);
        const QString log = QString::fromUtf8(cli.out);
        EXPECT_TRUE(log.contains("The drive heard byte 063 of track 00001 head 0 sector 000 as ")) << log.toStdString();
        EXPECT_TRUE(log.contains("the write job writes track 00001 head 0 sector 000 again")) << log.toStdString();
        EXPECT_TRUE(log.contains("The drive heard byte 000 of track 00001 head 0 sector 003 as ")) << log.toStdString();
    }
    WriteFile(imagePath_, image_);
    {
        // The second sector's three fills each heard wrong at their fifth byte.
        const int first = 512 + 5;
        SimDrive drive(DriveArgs({"--echo-error", QString("%1,%2,%3").arg(first).arg(first + 5).arg(first + 10)}));
        const TCliResult cli = RunCli(QStringList{write.first(), "--port", drive.portPath()} + write.mid(1), work_.path());
        EXPECT_EQ(cli.exitCode, 2);
        EXPECT_TRUE(cli.err.contains("the third time in a row the drive heard the data for track 00001 head 0 sector 001 "
                                     "wrong; the write job stopped with nothing written to that sector, 1 sector "
                                     "written before it"))
            << cli.err.toStdString();
        EXPECT_TRUE(cli.out.endsWith("\nFailed: 16 sectors, 1 written, 1 failed, 14 untried\n")) << cli.out.toStdString();
        QByteArray expected = image_;
        expected.replace(kSectors * 512, 512, data.left(512));
        EXPECT_EQ(ReadFile(imagePath_), expected);
        EXPECT_FALSE(drive.received().contains("w,001,1"));
    }
}

// A '>' in a line's echo is the echo's, and a line longer than the part of a line kept for
// quoting still has its echo found: the drive's refusal of the line after each is seen.
TEST_F(AnswerFaults, AScriptLinesEchoNeverEndsItsAnswer)
{
    for (const QString &line : {QString("B>x"), "B" + QString(300, 'L')}) {
        SimDrive drive(DriveArgs({"--chunk", "random:1-16", "--split-at-gt"}));
        const TCliResult cli = RunCli({"send", "--port", drive.portPath(), line, "bogus", "/1"}, work_.path());
        EXPECT_EQ(cli.exitCode, 2) << cli.out.toStdString();
        EXPECT_TRUE(cli.err.contains("\"Error: unknown command\" to script line 2 of 3, \"bogus\"")) << cli.err.toStdString();
        EXPECT_FALSE(drive.received().contains("/1")) << "the script stopped at the refused line";
    }
}

// A drive whose every answer to a job's command ends in a second prompt never gets back in step: after the third
// time on one sector the job pauses, and korvane-cli, with no one at the line, ends it there.
TEST_F(AnswerFaults, OutOfStepThreeTimesOnOneSectorPausesTheJob)
{
    // From the first seek on: a second prompt after Enter T's Ctrl-Z or the level command could
    // come after the level command went out, where it would pass for a drive that does not echo.
    QStringList items;
    for (int k = 3; k <= 80; ++k)
        items << QString::number(k);
    SimDrive drive(DriveArgs({"--extra-prompt", items.join(',')}));
    const QString folder = Folder("paused");
    const TCliResult cli =
        RunCli({"read", "--port", drive.portPath(), "--dir", folder, "--from", "0,0,0", "--to", "0,F"}, work_.path());
    EXPECT_EQ(cli.exitCode, 2);
    EXPECT_TRUE(cli.err.contains("The drive's answers were out of step 3 times in a row on one sector; the job ended "
                                 "there"))
        << cli.err.toStdString();
    const QString log = QString::fromUtf8(cli.out);
    EXPECT_TRUE(log.contains("Paused: the drive's answers at track 00000 head 0 sector 000 were out of step 3 times in "
                             "a row; it last sent "))
        << log.toStdString();
    EXPECT_TRUE(MapSectors(QDir(folder).filePath("00_0000.trk.map"), "+").empty()) << "nothing taken out of step";
    ExpectMapAccepted(QDir(folder).filePath("00_0000.trk.map"));
}

} // namespace
