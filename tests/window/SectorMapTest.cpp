// SPDX-License-Identifier: MIT
// Tools > Sector Map on the real window: the picture follows a read job cell by cell, and shows
// the maps of a range opened from a folder.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "transfer/SectorMap.h"
#include "viewer/SectorMapWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 3, kHeads = 2, kSectors = 8;

class SectorMap : public TDiskFixture {
protected:
    SectorMap() : TDiskFixture(kTracks, kHeads, kSectors, 777) {}

    static QColor CellColour(TSectorMapWindow &map, std::int32_t track, std::int32_t sector)
    {
        const QImage image = map.Grid()->grab().toImage();
        const QRect cell = map.CellRect(track, sector);
        return cell.isEmpty() ? QColor() : image.pixelColor(cell.center());
    }
    // Cells of the range drawn in the colour.
    static int CellsIn(TSectorMapWindow &map, const QColor &colour)
    {
        const QImage image = map.Grid()->grab().toImage();
        int cells = 0;
        for (int track = 0; track < kTracks; ++track)
            for (int sector = 0; sector < kSectors; ++sector) {
                const QRect cell = map.CellRect(track, sector);
                cells += !cell.isEmpty() && image.pixelColor(cell.center()) == colour;
            }
        return cells;
    }
    // The legend's counts of the statuses a job has left so far, and the line below it.
    static QString Counts(TSectorMapWindow &map)
    {
        QStringList parts;
        for (const char *key : {"Good", "Bad", "NotTried"})
            parts << map.findChild<QLabel *>(QStringLiteral("Legend") + QLatin1String(key))->text();
        return parts.join(QStringLiteral(", ")) + QStringLiteral(" | ")
               + map.findChild<QLabel *>(QStringLiteral("SectorCounts"))->text();
    }
};

} // namespace

// Tracks 1 and 2 of head 1, sector 3 of track 1 always bad; each answer held 15 ms, so the
// picture can be looked at between sectors.
TEST_F(SectorMap, FollowsTheReadJobCellByCell)
{
    SimDrive drive(DriveArgs({"--latency-ms", "15", "--weak-sector", "1,1,3"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    window->SectorMap1->trigger();
    auto *map = window->findChild<TSectorMapWindow *>();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->isVisible());
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"1", "2", "1", "0", "7"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().SectorsStored >= 6; }, 30000));
    Pump(60); // a refresh or two

    EXPECT_EQ(CellColour(*map, 1, 0), TSectorMapWindow::kGood);
    EXPECT_EQ(CellColour(*map, 1, 3), TSectorMapWindow::kBad);
    EXPECT_EQ(CellColour(*map, 2, 7), TSectorMapWindow::kUntried);
    EXPECT_EQ(CellColour(*map, 0, 0), QColor()) << "track 0 is not in the range";
    EXPECT_EQ(CellsIn(*map, TSectorMapWindow::kCurrent), 1) << "the sector being read";
    EXPECT_FALSE(map->findChild<QPushButton *>(QStringLiteral("OpenMaps"))->isEnabled());

    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000));
    Pump(60);
    EXPECT_EQ(answerer.boxes[0].text, "Read done: 1 bad sector");
    EXPECT_EQ(CellColour(*map, 2, 7), TSectorMapWindow::kGood);
    EXPECT_EQ(CellsIn(*map, TSectorMapWindow::kCurrent), 0);
    EXPECT_EQ(CellsIn(*map, TSectorMapWindow::kBad), 1);
    EXPECT_EQ(Counts(*map), "Good 15, Bad 1, Not tried 0 | 16 sectors   93.8 % good");
    EXPECT_TRUE(map->findChild<QPushButton *>(QStringLiteral("OpenMaps"))->isEnabled());

    // Wheel zoom changes the cell size; the picture stays right.
    const int zoom = map->Zoom();
    map->SetZoom(zoom * 2);
    EXPECT_EQ(map->CellRect(1, 3).width(), map->CellRect(1, 0).width());
    EXPECT_GT(map->CellRect(1, 3).width(), zoom);
    EXPECT_EQ(CellColour(*map, 1, 3), TSectorMapWindow::kBad);
}

// Maps written as a job leaves them, for tracks 0 and 2 of head 1 (track 1 has none): the
// picture spans tracks 0 to 2, track 1 untried.
TEST_F(SectorMap, OpensTheMapsOfARangeFromAFolder)
{
    auto write = [&](int track, int first, std::initializer_list<std::pair<int, char>> statuses) {
        TSectorMap sectorMap({track, 1, first}, kSectors - first);
        for (const auto &[sector, status] : statuses)
            sectorMap.Set(sector - first, status);
        const std::string name = QString("01_%1.trk").arg(track, 4, 10, QChar('0')).toStdString();
        QFile file(work_.filePath(QString::fromStdString(name + ".map")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(sectorMap.Format(name)));
        // The track file as long as the map's sectors: a map never vouches for bytes past its file's end.
        QFile trk(work_.filePath(QString::fromStdString(name)));
        ASSERT_TRUE(trk.open(QIODevice::WriteOnly));
        trk.write(QByteArray((kSectors - first) * 512, '\0'));
    };
    write(0, 2, {{2, '+'}, {3, '+'}, {4, '-'}});
    write(2, 0, {{0, '+'}, {7, '-'}});

    auto window = MakeWindow();
    TModalAnswerer answerer;
    window->SectorMap1->trigger();
    auto *map = window->findChild<TSectorMapWindow *>();
    ASSERT_NE(map, nullptr);
    answerer.sourceFile = work_.filePath("01_0002.trk");
    map->findChild<QPushButton *>(QStringLiteral("OpenMaps"))->click();
    EXPECT_EQ(answerer.fileDialogs, 1);
    EXPECT_FALSE(map->ShowsJob());
    EXPECT_EQ(map->windowTitle(), "Sector Map - " + QDir::toNativeSeparators(QFileInfo(work_.filePath("01_0002.trk")).absolutePath()));
    // The dialog gone, the map keeps the focus: Alt+F4 closes the map, not the program.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == map; }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), map->Grid());

    EXPECT_EQ(CellColour(*map, 0, 2), TSectorMapWindow::kGood);
    EXPECT_EQ(CellColour(*map, 0, 4), TSectorMapWindow::kBad);
    EXPECT_EQ(CellColour(*map, 0, 5), TSectorMapWindow::kUntried);
    EXPECT_EQ(CellColour(*map, 0, 1), QColor()) << "the first track's file starts at sector 2";
    EXPECT_EQ(CellColour(*map, 1, 0), TSectorMapWindow::kUntried);
    EXPECT_EQ(CellColour(*map, 2, 0), TSectorMapWindow::kGood);
    EXPECT_EQ(CellColour(*map, 2, 7), TSectorMapWindow::kBad);
    EXPECT_EQ(Counts(*map), "Good 3, Bad 2, Not tried 17 | 22 sectors   13.6 % good");
    EXPECT_TRUE(answerer.boxes.empty());

    // A file of no read job's naming is refused with a box naming it.
    QFile other(work_.filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    answerer.sourceFile = work_.filePath("notes.txt");
    map->findChild<QPushButton *>(QStringLiteral("OpenMaps"))->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "notes.txt is no track file or sector map of a read job");
    EXPECT_EQ(Counts(*map), "Good 3, Bad 2, Not tried 17 | 22 sectors   13.6 % good") << "the picture stays";
}
