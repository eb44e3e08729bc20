// SPDX-License-Identifier: MIT
// Tools > Show Times on the real window: each line of the pane headed by the local time to the
// millisecond, once per line also when the drive sends it a byte at a time; the session log,
// which has its own times, gets the lines as they were.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class ShowTimes : public TDiskFixture {
protected:
    ShowTimes() : TDiskFixture(1, 1, 4, 7) {}
};

} // namespace

TEST_F(ShowTimes, EachLineHeadedOnceAndTheSessionLogLeftAsItWas)
{
    SimDrive drive(DriveArgs({"--chunk", "1", "--gap-us", "200"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    answerer.sourceFile = work_.filePath("session.log");
    window->SessionLog1->trigger();
    ASSERT_TRUE(window->SessionLog1->isChecked());
    EXPECT_FALSE(window->ShowTimes1->isChecked()) << "off unless asked for";

    window->ShowTimes1->trigger();
    TypeLine(*window, "/2");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("2>"); })) << LogText(*window).toStdString();
    const QStringList lines = LogText(*window).split('\n');
    const QRegularExpression stamped(R"(^\d\d:\d\d:\d\d\.\d{3} (/2|2>)$)");
    ASSERT_EQ(lines.size(), 2) << LogText(*window).toStdString();
    for (const QString &line : lines)
        EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();

    window->ShowTimes1->trigger(); // off: the next lines come plain
    TypeLine(*window, "/1");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("1>"); }));
    EXPECT_TRUE(LogText(*window).endsWith(" 2>/1\n1>")) << LogText(*window).toStdString();

    window->SessionLog1->trigger();
    const QString file = QString::fromUtf8(ReadFile(work_.filePath("session.log")));
    EXPECT_TRUE(QRegularExpression(R"(\.\d{3} log  /2\r?\n)").match(file).hasMatch()) << file.toStdString();
    EXPECT_FALSE(file.contains(QRegularExpression(R"(log  \d\d:\d\d:\d\d\.\d{3})"))) << file.toStdString();
}
