// SPDX-License-Identifier: MIT
// Write Options on the real window against the simulated drive: verify after writing catches a
// sector the drive stored wrong, and skipping what already matches writes only the others.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kTracks = 3, kHeads = 1, kSectors = 4;

void SetWriteOptions(TMainForm &window, bool verify, bool skipSame)
{
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->findChild<QCheckBox *>(QStringLiteral("VerifyWrites"))->setChecked(verify);
        dialog->findChild<QCheckBox *>(QStringLiteral("SkipSame"))->setChecked(skipSame);
        dialog->accept();
    });
    window.WriteOptions1->trigger();
}

QStringList WriteCommands(const QByteArray &received)
{
    QStringList commands;
    for (const QByteArray &item : received.split('\r'))
        if (item.startsWith("w,"))
            commands << QString::fromLatin1(item);
    return commands;
}

class WriteOptions : public TDiskFixture {
protected:
    WriteOptions() : TDiskFixture(kTracks, kHeads, kSectors, 55) {}

    // Writes tracks 0 and 1, all four sectors each, from the bytes; the final box.
    QString Write(SimDrive &drive, TMainForm &window, TModalAnswerer &answerer, const QByteArray &data)
    {
        answerer.sourceFile = work_.filePath("source.bin");
        WriteFile(answerer.sourceFile, data);
        EXPECT_TRUE(Connect(window, drive.portPath()));
        FillRange(window, {"0", "1", "0", "0", "3"});
        StartJob(window, 1);
        EXPECT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 120000)) << LogText(window).toStdString();
        return answerer.boxes.empty() ? QString() : answerer.boxes[0].text;
    }
    static QString LastLine(TMainForm &window)
    {
        QStringList lines = LogText(window).split('\n');
        while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last().endsWith('>')))
            lines.removeLast();
        return lines.isEmpty() ? QString() : lines.last();
    }
};

} // namespace

// The drive stores byte 1F of a sector with its lowest bit flipped: the read back finds it, the
// job stops with the sector, offset and both values named, and nothing is written after; the
// range's last sector is named as any other, not the one past the range.
TEST_F(WriteOptions, VerifyStopsAtASectorTheDriveStoredWrong)
{
    struct Case {
        int track, sector;
        const char *where, *lastWrite;
        QStringList writes;
    };
    const Case cases[] = {
        {0, 2, "track 00000 head 0 sector 002", "w,002,1\rs00000,0\rr,002,1\rB0,0\r", {"w,000,1", "w,001,1", "w,002,1"}},
        {1, 3, "track 00001 head 0 sector 003", "w,003,1\rs00001,0\rr,003,1\rB0,0\r",
         {"w,000,1", "w,001,1", "w,002,1", "w,003,1", "w,000,1", "w,001,1", "w,002,1", "w,003,1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        WriteFile(imagePath_, image_);
        SimDrive drive(DriveArgs({"--corrupt-write", QString("%1,0,%2").arg(c.track).arg(c.sector)}));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        SetWriteOptions(*window, true, false);
        const QByteArray data = MakeRandomBytes(8 * 512, 21);
        const QString box = Write(drive, *window, answerer, data);

        ASSERT_EQ(answerer.writeQuestions.size(), 1u);
        EXPECT_TRUE(answerer.writeQuestions[0].text.contains("Each sector is read back and compared once it is written"));
        const int at = (c.track * 4 + c.sector) * 512 + 0x1F;
        const auto source = static_cast<unsigned char>(data[at]);
        const QString hex = QString("%1").arg(source, 2, 16, QChar('0')).toUpper();
        const QString held = QString("%1").arg(source ^ 1, 2, 16, QChar('0')).toUpper();
        EXPECT_EQ(box, QString("Verify failed at ") + c.where + ": byte 01F is " + held + " on the drive, " + hex
                           + " in the source; the write job stopped at " + c.where + ".");
        const QByteArray received = drive.received();
        EXPECT_TRUE(received.endsWith(c.lastWrite)) << received.right(80).toStdString();
        EXPECT_EQ(WriteCommands(received), c.writes);

        QByteArray expected = image_;
        const int written = (c.track * 4 + c.sector + 1) * 512;
        expected.replace(0, written, data.left(written));
        expected[at] = char(source ^ 1);
        EXPECT_EQ(ReadFile(imagePath_), expected);
    }
}

TEST_F(WriteOptions, VerifiedWriteIsAGoodWriteAndCountsTheSectors)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    SetWriteOptions(*window, true, false);
    const QByteArray data = MakeRandomBytes(8 * 512, 22);
    EXPECT_EQ(Write(drive, *window, answerer, data), "Good write");
    EXPECT_EQ(LastLine(*window), "8 sectors verified");
    QByteArray expected = image_;
    expected.replace(0, 8 * 512, data);
    EXPECT_EQ(ReadFile(imagePath_), expected);
}

// The source holds the drive's own bytes but for track 0 sector 1 and track 1 sector 2: only
// those two are written; with verify on too, the skipped ones count as verified.
TEST_F(WriteOptions, SkipSameWritesOnlyTheSectorsThatDiffer)
{
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "with verify" : "without verify");
        WriteFile(imagePath_, image_); // the drive as it was before the first round
        QByteArray data = Sectors(0, 0, 0, 4) + Sectors(1, 0, 0, 4);
        data.replace(1 * 512, 512, MakeRandomBytes(512, 31));
        data.replace(6 * 512, 512, MakeRandomBytes(512, 32));
        SimDrive drive(DriveArgs());
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        SetWriteOptions(*window, verify, true);
        EXPECT_EQ(Write(drive, *window, answerer, data), "Good write");
        ASSERT_EQ(answerer.writeQuestions.size(), 1u);
        EXPECT_TRUE(answerer.writeQuestions[0].text.contains("Each sector is read first and left as it is"));
        EXPECT_EQ(WriteCommands(drive.received()), QStringList({"w,001,1", "w,002,1"}));
        EXPECT_EQ(LogText(*window).count("..same\n"), 6) << LogText(*window).toStdString();
        EXPECT_EQ(LastLine(*window), verify ? "8 sectors verified" : "6 sectors already held the source bytes");
        QByteArray expected = image_;
        expected.replace(0, 8 * 512, data);
        EXPECT_EQ(ReadFile(imagePath_), expected);
    }
}

// A read the drive refused leaves the buffer as the write before it filled it, so the display
// after it shows what was sent, not the sector: it proves nothing. Verify stops at such a read
// back, even of a sector stored wrong; skip-same writes such a sector. The source is zeros, as a
// wipe's, so the buffer holds the next sector's source bytes too.
TEST_F(WriteOptions, ARefusedReadProvesNothing)
{
    struct Case {
        const char *name;
        bool verify, skipSame;
        QStringList faults;
        QString box;
        int corruptSector; // -1: none
    };
    const Case cases[] = {
        {"verify", true, false, {"--weak-sector", "0,0,2", "--corrupt-write", "0,0,2"},
         "Verify failed at track 00000 head 0 sector 002: the drive answered \"Error: disk I/O\"; the write job "
         "stopped at track 00000 head 0 sector 002.",
         2},
        {"skip-same", false, true, {"--weak-sector", "0,0,2,1"}, "Good write", -1},
        {"skip-same and verify", true, true, {"--weak-sector", "0,0,2,1"}, "Good write", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(imagePath_, image_);
        SimDrive drive(DriveArgs(c.faults));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        SetWriteOptions(*window, c.verify, c.skipSame);
        const QByteArray zeros(8 * 512, '\0');
        EXPECT_EQ(Write(drive, *window, answerer, zeros), c.box);

        QByteArray expected = image_;
        const int written = c.corruptSector < 0 ? 8 : c.corruptSector + 1;
        expected.replace(0, written * 512, zeros.left(written * 512));
        if (c.corruptSector >= 0)
            expected[c.corruptSector * 512 + 0x1F] = '\x01';
        EXPECT_EQ(ReadFile(imagePath_), expected);
    }
}
