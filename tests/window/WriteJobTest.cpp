// SPDX-License-Identifier: MIT
// Write jobs end to end: the drive image afterwards holds the source at the right sectors and
// nothing else changed.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QDir>
#include <QFileSystemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 3, kHeads = 1, kSectors = 4;

class WriteJob : public TDiskFixture {
protected:
    WriteJob() : TDiskFixture(kTracks, kHeads, kSectors, 99) {}

    QString Source(const QByteArray &bytes)
    {
        const QString path = work_.filePath("source.bin");
        WriteFile(path, bytes);
        return path;
    }
};

// The items of one sector as they go out, one per prompt.
QByteArray SectorStream(const QByteArray &seek, const QByteArray &sector, const QByteArray &data)
{
    QByteArray stream = seek + "\r/1\rU0\r";
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0)
            stream += '\n';
        stream += QByteArray::number(static_cast<unsigned char>(data[i]), 16).toUpper().rightJustified(2, '0') + '\r';
    }
    return stream + "\r/2\rw," + sector + ",1\r";
}

} // namespace

TEST_F(WriteJob, OneSectorSendsExactlyTheProtocolsBytes)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(512, 5);
    answerer.sourceFile = Source(data);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "0"});
    StartJob(*window, 1);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();

    EXPECT_EQ(answerer.boxes[0].text, "Good write");
    EXPECT_EQ(answerer.boxes[0].title, "Write");
    EXPECT_EQ(answerer.boxes[0].detail, "Finished: 1 sector, 1 written, 0 failed, 0 untried");
    EXPECT_EQ(drive.received(), "\x1A/2\r" + SectorStream("s00000,0", "000", data));
    EXPECT_TRUE(LogText(*window).startsWith("Write track:00000 head:0 sector:000...Ok\n")) << LogText(*window).toStdString();
    EXPECT_EQ(window->edTrack->text(), "00001");
    EXPECT_EQ(window->edEndTrack->text(), "00001");
    EXPECT_EQ(window->edStartSector->text(), "000");
    QByteArray expected = image_;
    expected.replace(0, 512, data);
    EXPECT_EQ(ReadFile(imagePath_), expected);
}

TEST_F(WriteJob, RangeFromMidTrackWritesEverySectorToTheEndTracksLast)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    const QByteArray data = MakeRandomBytes(6 * 512, 6);
    answerer.sourceFile = Source(data);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "1", "0", "2", "3"}); // tracks 0-1, sectors 2-3: six sectors
    StartJob(*window, 1);
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 240000)) << LogText(*window).toStdString();
    EXPECT_EQ(answerer.boxes[0].text, "Good write");

    QByteArray expected = image_;
    const std::pair<int, int> order[] = {{0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
    for (int k = 0; k < 6; ++k)
        expected.replace((order[k].first * kSectors + order[k].second) * 512, 512, data.mid(k * 512, 512));
    EXPECT_EQ(ReadFile(imagePath_), expected) << "the source at the right sectors, nothing else changed";
    EXPECT_EQ(LogText(*window).count("...Ok\n"), 6);
    EXPECT_EQ(window->edTrack->text(), "00002");
    EXPECT_EQ(window->edStartSector->text(), "000");
}

TEST_F(WriteJob, TooLittleSourceDataIsRefusedBeforeAnythingIsSent)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    answerer.sourceFile = Source(MakeRandomBytes(700, 7));
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "1"});
    window->cbCommand->setCurrentIndex(1);
    window->Button4->setEnabled(true);
    window->Button4->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "The source data holds 700 bytes, but 2 sectors need 1024 bytes.");
    EXPECT_EQ(window->JobNow().JobMode, 0);
    Pump(200);
    EXPECT_TRUE(drive.received().isEmpty());
    EXPECT_EQ(ReadFile(imagePath_), image_);
}

TEST_F(WriteJob, CancelledDialogReusesTheBytesLoadedBefore)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    answerer.choice = QStringLiteral("&Yes"); // Start again while the first job is armed
    const QByteArray data = QByteArray("ABC") + QByteArray(509, '\0');
    answerer.sourceFile = Source(data);
    const QString source = QDir::toNativeSeparators(answerer.sourceFile); // as the question names it
    window->cbCommand->setCurrentIndex(1);
    window->Button4->setEnabled(true);
    window->Button4->click(); // port closed: the set-up runs, nothing is sent
    EXPECT_EQ(window->JobNow().JobMode, 2);
    EXPECT_EQ(window->Edit1->text(), "ABC") << "shown up to the first zero byte";
    EXPECT_EQ(window->SourceData(), std::string(data.constData(), data.size()));

    window->Edit1->clear();
    answerer.sourceFile.clear();
    window->Button4->click();
    EXPECT_EQ(answerer.fileDialogs, 2);
    EXPECT_EQ(window->JobNow().JobMode, 2);
    EXPECT_EQ(window->Edit1->text(), "ABC");
    EXPECT_EQ(window->SourceData().size(), 512u);
    // Reusing the earlier file is the user's choice: the question before the write names it.
    ASSERT_EQ(answerer.writeQuestions.size(), 2u);
    EXPECT_TRUE(answerer.writeQuestions[0].text.endsWith("\n\nSource file: " + source + ", 512 bytes."))
        << answerer.writeQuestions[0].text.toStdString();
    EXPECT_TRUE(answerer.writeQuestions[1].text.endsWith("\n\nSource file, loaded before (no file was chosen now): "
                                                         + source + ", 512 bytes."))
        << answerer.writeQuestions[1].text.toStdString();
}

// A refused file is still the loaded one: a cancelled dialog afterwards must not bring back
// the file before it.
TEST_F(WriteJob, RefusedSourceFileStaysLoadedForACancelledDialog)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    answerer.choice = QStringLiteral("&Yes"); // Start again while the first job is armed
    const QByteArray first = MakeRandomBytes(512, 8);
    answerer.sourceFile = Source(first);
    window->cbCommand->setCurrentIndex(1);
    window->Button4->setEnabled(true);
    window->Button4->click(); // port closed: the set-up runs, nothing is sent
    ASSERT_EQ(window->JobNow().JobMode, 2);

    const QByteArray shorter("short");
    WriteFile(work_.filePath("short.bin"), shorter);
    answerer.sourceFile = work_.filePath("short.bin");
    window->Button4->click();
    ASSERT_EQ(answerer.boxes.size(), 2u) << "asked to stop the armed job, then refused";
    EXPECT_EQ(window->JobNow().JobMode, 0);
    EXPECT_EQ(window->SourceData(), "short");
    EXPECT_EQ(window->Edit1->text(), "short");

    answerer.sourceFile.clear();
    window->Button4->click();
    ASSERT_EQ(answerer.boxes.size(), 3u) << "the short file is refused again, not the first one reused";
    EXPECT_EQ(answerer.boxes[2].text, "The source data holds 5 bytes, but 1 sector needs 512 bytes.");
    EXPECT_EQ(window->JobNow().JobMode, 0);
}

TEST_F(WriteJob, FileDialogOpensInTheLastFolderAndLeavesNoFolderWatched)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    answerer.choice = QStringLiteral("&Yes"); // Start again while the first job is armed
    answerer.sourceFile = Source(QByteArray(512, 'x'));
    window->cbCommand->setCurrentIndex(1);
    window->Button4->setEnabled(true);
    for (int i = 0; i < 2; ++i)
        window->Button4->click(); // port closed: the set-up runs, nothing is sent
    ASSERT_EQ(answerer.dialogFolders.size(), 2);
    EXPECT_EQ(answerer.dialogFolders[1], QDir(work_.path()).absolutePath());
    // A file system model left alive watches its folder: a read job writing track files there
    // would have it re-read the folder on every sector.
    EXPECT_TRUE(window->findChildren<QFileSystemModel *>().isEmpty());
}

TEST_F(WriteJob, NonDecimalBufferIsRefusedWithTheConversionMessage)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    FillRange(*window, {"0", "0", "0", "0", "0", "abc"});
    window->cbCommand->setCurrentIndex(1);
    window->Button4->setEnabled(true);
    window->Button4->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "'abc' is not a valid integer value.");
    EXPECT_EQ(answerer.fileDialogs, 0);
    EXPECT_EQ(window->JobNow().JobMode, 0);
}
