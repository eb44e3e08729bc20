// SPDX-License-Identifier: MIT
// korvane-cli's standard output closed under it, as a pipe into a program that stops reading.
#include "CliProcess.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"

#include <QDir>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kTracks = 4, kHeads = 2, kSectors = 8;

class CliOutput : public TDiskFixture {
protected:
    CliOutput() : TDiskFixture(kTracks, kHeads, kSectors, 2024) {}
};

} // namespace
// A reader of the log that goes away (korvane-cli read ... | head -1) is Stop Job: the sector
// finishes, the files are final, and the status says the output was closed. The drive answers
// only the first ten sectors, so the job cannot end by itself first.
TEST_F(CliOutput, AClosedStandardOutputStopsTheReadWithItsFilesFinal)
{
    SimDrive drive(DriveArgs({"--latency-ms", "20", "--stop-after", "32"}));
    // As a shell's pipe into head -n 1: the reader takes the first line and goes.
    QProcess process, reader;
    process.setStandardOutputProcess(&reader);
    reader.start("head", {"-n", "1"});
    StartCli(process, QStringList{"read", "--port", drive.portPath()} + QStringList{"--from", "0,1,0", "--to", "3,7"},
             work_.path());
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_TRUE(reader.readAllStandardOutput().startsWith("Read track:00000 head:1 sector:000"));
    const TCliResult cli = FinishCli(process);

    EXPECT_EQ(cli.exitCode, 141) << cli.err.toStdString();
    QByteArray files;
    const QDir dir(work_.path());
    for (const QString &name : dir.entryList({"*.trk"}, QDir::Files))
        files += ReadFile(dir.filePath(name));
    QByteArray expected;
    for (int track = 0; track <= 3; ++track)
        expected += Sectors(track, 1, 0, kSectors);
    EXPECT_GE(files.size(), 512);
    EXPECT_LE(files.size(), 10 * 512);
    EXPECT_EQ(files, expected.left(files.size())) << "every sector stored is the drive's";
    long long good = 0;
    for (const QString &name : dir.entryList({"*.trk.map"}, QDir::Files)) {
        ExpectMapAccepted(dir.filePath(name));
        good += qsizetype(MapSectors(dir.filePath(name), "+").size());
    }
    EXPECT_EQ(good * 512, files.size());
}
