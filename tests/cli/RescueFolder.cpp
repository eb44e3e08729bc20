// SPDX-License-Identifier: MIT
#include "RescueFolder.h"

#include "CliProcess.h"

#include <QDir>
#include <QFile>

// Runs a real read against a simulated drive on which sectors 3 to 8 of track 0 fail, and returns
// the folder it left.
QString TRescueFolder::ReadWithDamage(bool cutTrack1)
{
    const QString rescue = Folder("rescue");
    QStringList weak;
    for (int s = kWeakFirst; s <= kWeakLast; ++s)
        weak << "--weak-sector" << QString("0,0,%1").arg(s);
    SimDrive drive(DriveArgs(weak));
    const TCliResult read = RunCli(QStringList{"read", "--port", drive.portPath(), "--dir", rescue, "--skip-after", "1"}
                                       + RangeArgs(),
                                   work_.path());
    EXPECT_EQ(read.exitCode, 1) << read.err.toStdString();
    if (cutTrack1) {
        // 12 * 512 = 6144 bytes stay: the last 4 of the track's 16 sectors lose theirs.
        EXPECT_TRUE(QFile::resize(QDir(rescue).filePath("00_0001.trk"), kTrack1Kept * 512));
    }
    return rescue;
}
