// SPDX-License-Identifier: MIT
#include "DiskFixture.h"

#include "common/MapCheck.h"

#include <QDir>

// Keeps the geometry and seed from which SetUp makes the image, in memory as the reference for
// Sectors and on disk for the drive to serve. SetUp also moves the whole process into the
// temporary directory, so relative track file names land there, and TearDown moves it back.
TDiskFixture::TDiskFixture(int tracks, int heads, int sectors, quint32 seed)
    : tracks_(tracks), heads_(heads), sectors_(sectors), seed_(seed)
{
}

void TDiskFixture::SetUp()
{
    ASSERT_TRUE(work_.isValid());
    ASSERT_TRUE(runnerTemp_.isValid());
    qputenv("KORVANE_RUNNER_TEMP", QDir::toNativeSeparators(runnerTemp_.path()).toLocal8Bit());
    previous_ = QDir::currentPath();
    QDir::setCurrent(work_.path());
    imagePath_ = work_.filePath("disk.img");
    image_ = MakeRandomBytes(qsizetype(tracks_) * heads_ * sectors_ * 512, seed_);
    WriteFile(imagePath_, image_);
}

void TDiskFixture::TearDown()
{
    RemoveTrackFiles();
    QDir::setCurrent(previous_);
    qunsetenv("KORVANE_RUNNER_TEMP");
}

QString TDiskFixture::Folder(const QString &name) const
{
    QDir(work_.path()).mkpath(name);
    return work_.filePath(name);
}

void TDiskFixture::RemoveTrackFiles()
{
    const QDir dir(work_.path());
    // The maps are checked before the loop below deletes them.
    for (const QString &name : dir.entryList({"*.trk.map"}, QDir::Files))
        ExpectMapAccepted(dir.filePath(name));
    for (const QString &name : dir.entryList({"*.trk", "*.trk.map", "*.trk.map.tmp"}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

QStringList TDiskFixture::DriveArgs(const QStringList &extra) const
{
    return QStringList{"--image", imagePath_, "--geometry", QString("%1,%2,%3").arg(tracks_).arg(heads_).arg(sectors_)}
           + extra;
}

QByteArray TDiskFixture::Sectors(int track, int head, int first, int count) const
{
    // Sectors run by track, then head: with one head and 16 sectors, track 1, head 0, sector 3 is
    // index 19, byte 9728.
    const qsizetype index = (qsizetype(track) * heads_ + head) * sectors_ + first;
    return image_.mid(index * 512, qsizetype(count) * 512);
}
