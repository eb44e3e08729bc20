// SPDX-License-Identifier: MIT
// Tools > Export Image on the real window: a read job's track files with bad and untried
// sectors become one image laid end to end and one map that ddrescuelog reads.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "common/MapCheck.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ExportImage : public TDiskFixture {
protected:
    ExportImage() : TDiskFixture(3, 1, 16, 808) {}

    // The drive's arguments for sectors 1 to F of track 0 failing.
    static QStringList WeakTrack0()
    {
        QStringList weak;
        for (int s = 1; s < 16; ++s)
            weak << "--weak-sector" << QString("0,0,%1").arg(s);
        return weak;
    }
    // Tracks 0 and 1, sectors 1 to F of track 0 failing, skipping ahead after one bad sector:
    // the phases leave bad sectors on track 0, track 1 whole.
    void ReadWithDamage(TMainForm &window, TModalAnswerer &answerer, SimDrive &drive)
    {
        QTimer::singleShot(0, [] {
            WaitUntil([] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialog->findChild<QSpinBox *>(QStringLiteral("SkipAfter"))->setValue(1);
                dialog->accept();
            }
        });
        window.ReadOptions1->trigger();
        ASSERT_TRUE(Connect(window, drive.portPath()));
        FillRange(window, {"0", "1", "0", "0", "F"});
        StartJob(window, 0);
        ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000)) << LogText(window).toStdString();
        ASSERT_EQ(answerer.boxes[0].text, "Read done: 15 bad sectors");
        answerer.boxes.clear();
    }
    // Tools > Export Image of the range the button names (the fields' unless told) into the
    // file; the boxes it showed.
    std::vector<TBoxSeen> Export(TMainForm &window, TModalAnswerer &answerer, const QString &image, bool replace = false,
                                 const QString &range = QStringLiteral("&Fields"))
    {
        answerer.boxes.clear();
        answerer.sourceFile = image;
        answerer.onBox = [&](const TBoxSeen &seen) {
            answerer.choice = seen.text.contains("Replace it?") ? (replace ? "&Replace" : "Cancel") : range;
        };
        window.ExportImage1->trigger();
        answerer.onBox = nullptr;
        return answerer.boxes;
    }
};

} // namespace

TEST_F(ExportImage, TrackFilesLaidEndToEndWithOneMapForTheImage)
{
    SimDrive drive(DriveArgs(WeakTrack0()));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ReadWithDamage(*window, answerer, drive);

    const QString image = work_.filePath("range.img");
    FillRange(*window, {"0", "1", "0", "0", "F"}); // the job left its last position there
    const auto boxes = Export(*window, answerer, image);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Exported 32 sectors (17 good, 15 bad, 0 untried) to range.img, with its map range.img.map");
    QByteArray track0 = ReadFile(work_.filePath("00_0000.trk"));
    track0.resize(16 * 512, '\0');
    EXPECT_EQ(ReadFile(image), track0 + ReadFile(work_.filePath("00_0001.trk")));
    EXPECT_EQ(ReadFile(image).mid(16 * 512), Sectors(1, 0, 0, 16));
    ExpectMapAccepted(image + ".map");
    EXPECT_EQ(MapSectors(image + ".map", "-"), (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(MapSectors(image + ".map", "?"), (std::vector<long long>{}));
    EXPECT_EQ(MapSectors(image + ".map", "+").size(), 17u);

    // An existing image is replaced only when the user says so.
    const QByteArray before = ReadFile(image);
    QFile::resize(image, 10);
    auto again = Export(*window, answerer, image, false);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].text, "range.img or its map exists already. Replace it?");
    EXPECT_EQ(ReadFile(image).size(), 10);
    again = Export(*window, answerer, image, true);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(ReadFile(image), before);

    // A track file of the range is never offered for replacing, nor is a map by the image's map.
    const QByteArray track1 = ReadFile(work_.filePath("00_0001.trk"));
    const QByteArray map1 = ReadFile(work_.filePath("00_0001.trk.map"));
    again = Export(*window, answerer, work_.filePath("00_0001.trk"), true);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].text, "00_0001.trk is 00_0001.trk of the range itself; the image needs a file of its own.");
    EXPECT_EQ(ReadFile(work_.filePath("00_0001.trk")), track1);
    EXPECT_EQ(ReadFile(work_.filePath("00_0001.trk.map")), map1);
}

// A track file that is missing, or laid out from another start sector, is refused before
// anything is asked for or written.
TEST_F(ExportImage, ARangeTheFilesDoNotHoldIsRefusedBeforeAnythingIsWritten)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "1", "0", "0", "F"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000));
    ASSERT_EQ(answerer.boxes[0].text, "Good read");

    const QString image = work_.filePath("range.img");
    FillRange(*window, {"0", "2", "0", "0", "F"});
    auto boxes = Export(*window, answerer, image);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "Export Image");
    EXPECT_EQ(boxes[1].text, "The track file 00_0002.trk of track 00002 head 0 is missing; Last Read exports tracks "
                             "00000 to 00001, head 0, sectors 000 to 00F, the range the last read job started with.");
    FillRange(*window, {"0", "1", "0", "3", "F"});
    boxes = Export(*window, answerer, image);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "The track file 00_0000.trk was read from sector 000, not from sector 003 as the range "
                             "starts; Last Read exports tracks 00000 to 00001, head 0, sectors 000 to 00F, the range "
                             "the last read job started with.");
    EXPECT_EQ(answerer.fileDialogs, 0);
    EXPECT_FALSE(QFile::exists(image));

    // Without a read job this session the maps beside the files are the way out; the fields'
    // range that does not hold is named as the question offers it.
    auto fresh = MakeWindow(drive.portPath());
    FillRange(*fresh, {"0", "1", "0", "3", "F"});
    boxes = Export(*fresh, answerer, image);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Export the track files of which range as one image?\n\nFields: tracks 00000 to 00001, "
                             "head 0, sectors 003 to 00F of the first, 000 to 00F of the others\nPick a Map...: the "
                             "range the maps beside a track file or map you pick were read with");
    EXPECT_EQ(boxes[0].defaultButton, "&Fields");
    EXPECT_EQ(boxes[1].text, "The track file 00_0000.trk was read from sector 000, not from sector 003 as the range "
                             "starts; Pick a Map... exports the range its maps were read with.");
    EXPECT_EQ(answerer.fileDialogs, 0);
    EXPECT_FALSE(QFile::exists(image));
}

// Right after a read job the start fields stand at its last position and name another range:
// the question offers the job's own range first, the save dialog suggests the image's name in
// the track files' naming, and a name without an extension gets ".img".
TEST_F(ExportImage, RightAfterAReadTheLastReadIsOfferedAndExported)
{
    SimDrive drive(DriveArgs(WeakTrack0()));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ReadWithDamage(*window, answerer, drive);
    ASSERT_NE(window->edStartSector->text(), "0") << "the job moved the start fields on";

    auto boxes = Export(*window, answerer, work_.filePath("range.img"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.contains("\nLast read: tracks 00000 to 00001, head 0, sectors 000 to 00F\n"))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].defaultButton, "&Last Read");
    EXPECT_TRUE(boxes[1].text.endsWith("; Last Read exports tracks 00000 to 00001, head 0, sectors 000 to 00F, the "
                                       "range the last read job started with."))
        << boxes[1].text.toStdString();
    EXPECT_EQ(answerer.fileDialogs, 0);

    const QString bare = work_.filePath("lastread");
    boxes = Export(*window, answerer, bare, false, "&Last Read");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "Export Image");
    EXPECT_EQ(boxes[1].text, "Exported 32 sectors (17 good, 15 bad, 0 untried) to lastread.img, with its map lastread.img.map");
    ASSERT_EQ(answerer.dialogNames.size(), 1u);
    EXPECT_EQ(answerer.dialogNames[0], "00_0000-0001.img");
    EXPECT_GE(answerer.dialogSizes[0].width(), 900);
    EXPECT_GE(answerer.dialogSizes[0].height(), 500);
    EXPECT_FALSE(QFile::exists(bare));
    const QByteArray image = ReadFile(bare + ".img");
    ASSERT_EQ(image.size(), 32 * 512);
    const std::vector<long long> good = MapSectors(bare + ".img.map", "+");
    ASSERT_EQ(good.size(), 17u);
    for (const long long sector : good)
        EXPECT_EQ(image.mid(int(sector) * 512, 512), Sectors(int(sector / 16), 0, int(sector % 16), 1)) << sector;
    EXPECT_EQ(image.mid(512, 15 * 512), QByteArray(15 * 512, '\0')) << "a bad sector is zeros";
}

// Track files a skipping read left in the middle of its phases: the image's map keeps each
// failed kind as ddrescue names it, and the box counts them all as bad.
TEST_F(ExportImage, TheFailedKindsOfThePhasesKeepTheirStatuses)
{
    // Track 0: good, non-trimmed, six untried, two bad, four non-scraped, two good; track 1 good.
    const QString statuses = QString("+*") + QString(6, QLatin1Char(0x3F)) /* six untried; no "??" in a literal */ + "--////++";
    QByteArray track0;
    for (int s = 0; s < 16; ++s)
        track0 += statuses[s] == '+' ? Sectors(0, 0, s, 1) : QByteArray(512, '\0');
    QByteArray map0 = "# Holds track 0x00000 head 0x0 from sector 0x000 at offset 0, 512 bytes a sector\n"
                      "0x00000200  *  1\n";
    for (int first = 0; first < 16;) {
        int end = first;
        while (end < 16 && statuses[end] == statuses[first])
            ++end;
        map0 += QString("0x%1  0x%2  %3\n").arg(first * 512, 0, 16).arg((end - first) * 512, 0, 16).arg(statuses[first]).toLatin1();
        first = end;
    }
    const QByteArray map1 = "# Holds track 0x00001 head 0x0 from sector 0x000 at offset 0, 512 bytes a sector\n"
                            "0x00002000  +  1\n0x0  0x2000  +\n";
    for (const auto &[name, bytes] : {std::pair{QString("00_0000.trk"), track0}, std::pair{QString("00_0000.trk.map"), map0},
                                      std::pair{QString("00_0001.trk"), Sectors(1, 0, 0, 16)},
                                      std::pair{QString("00_0001.trk.map"), map1}}) {
        QFile file(work_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto window = MakeWindow();
    TModalAnswerer answerer;
    const QString image = work_.filePath("range.img");
    FillRange(*window, {"0", "1", "0", "0", "F"});
    const auto boxes = Export(*window, answerer, image);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Exported 32 sectors (19 good, 7 bad, 6 untried) to range.img, with its map range.img.map");
    EXPECT_EQ(ReadFile(image), track0 + Sectors(1, 0, 0, 16));
    ExpectMapAccepted(image + ".map");
    EXPECT_EQ(MapSectors(image + ".map", "*"), (std::vector<long long>{1}));
    EXPECT_EQ(MapSectors(image + ".map", "?"), (std::vector<long long>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(MapSectors(image + ".map", "-"), (std::vector<long long>{8, 9}));
    EXPECT_EQ(MapSectors(image + ".map", "/"), (std::vector<long long>{10, 11, 12, 13}));
}
