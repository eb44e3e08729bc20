// SPDX-License-Identifier: MIT
// How a failing drive is doing during a read: the time since the last good sector in the title
// and the log, and each sector's time in the session log.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class NoGoodSector : public TDiskFixture {
protected:
    NoGoodSector() : TDiskFixture(1, 1, 16, 99) {}
};

} // namespace

// Sector 0 reads well, then every one fails; the drive holds each answer 60 ms, so the job
// lasts about 3 s. With the notice at 300 ms and a log line for every further second, both
// show.
TEST_F(NoGoodSector, TitleAndLogSayHowLongAndTheSessionLogTimesEachSector)
{
    QStringList weak {"--latency-ms", "60"};
    for (int s = 1; s < 16; ++s)
        weak << "--weak-sector" << QString("0,0,%1").arg(s);
    SimDrive drive(DriveArgs(weak));
    auto window = MakeWindow(drive.portPath());
    window->NoGoodNoticeMs = 300;
    window->NoGoodLogMs = 1000;
    TModalAnswerer answerer;
    answerer.sourceFile = work_.filePath("session.log");
    window->SessionLog1->trigger();
    answerer.sourceFile.clear();
    ASSERT_TRUE(window->SessionLog1->isChecked());
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "F"});
    StartJob(*window, 0);
    QString titleSeen;
    ASSERT_TRUE(WaitUntil([&] {
        if (window->windowTitle().contains("no good sector for"))
            titleSeen = window->windowTitle();
        return !answerer.boxes.empty();
    }, 60000));
    EXPECT_EQ(answerer.boxes[0].text, "Read done: 15 bad sectors");
    EXPECT_TRUE(titleSeen.contains(QStringLiteral(" \u2014 no good sector for "))) << titleSeen.toStdString();
    EXPECT_FALSE(window->windowTitle().contains("no good sector")) << "not once the job is over";
    EXPECT_TRUE(LogText(*window).contains("\nNo good sector for 1 s\n")) << LogText(*window).toStdString();

    window->SessionLog1->trigger(); // off
    QFile file(work_.filePath("session.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression timed(R"(\d\d:\d\d:\d\d\.\d{3} time track 00000 head 0 sector (00[0-9A-F]): (\d+)\.\d{3} ms, (Ok|Bad.*)\r?\n)");
    QStringList sectors;
    for (auto it = timed.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        sectors << match.captured(1) + " " + match.captured(3).left(3);
        EXPECT_GE(match.captured(2).toInt(), 120) << "three answers held 60 ms each: "
                                                  << match.captured(0).toStdString();
    }
    QStringList expected {"000 Ok"};
    for (int s = 1; s < 16; ++s)
        expected << QString("%1").arg(s, 3, 16, QChar('0')).toUpper() + " Bad";
    EXPECT_EQ(sectors, expected) << text.toStdString();
}
