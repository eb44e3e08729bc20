// SPDX-License-Identifier: MIT
// What the benchmark relies on: the console flood and the turnaround log.
#include "DriveFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SimDriveMeasure, FloodAnswersExactlyThatManyBytesOfConsoleLines)
{
    DriveUnderTest drive({QStringLiteral("--flood"), QStringLiteral("5000")});
    const std::string answer = drive.ask("flood\r");
    const std::string echo = "flood\r\n";
    ASSERT_EQ(answer.size(), echo.size() + 5000 + 2);
    EXPECT_EQ(answer.substr(0, echo.size()), echo);
    EXPECT_EQ(answer.substr(answer.size() - 2), "T>");
    const std::string text = answer.substr(echo.size(), 5000);
    EXPECT_EQ(text.find('>'), std::string::npos) << "a prompt inside the text would end the answer early";
    EXPECT_EQ(text.rfind("LOG 00000000: 00 07", 0), 0u);
    EXPECT_NE(text.find("\r\nLOG 00000001: "), std::string::npos);

    // Without the option the command is not a command.
    DriveUnderTest plain;
    EXPECT_LT(plain.ask("flood\r").size(), 100u);
}

struct TTurnaround {
    char kind;
    long long ns;
};

std::vector<TTurnaround> ReadTurnaroundLog(const QString &path)
{
    std::vector<TTurnaround> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.size() > 2)
            lines.push_back({line[0], line.mid(2).toLongLong()});
    }
    return lines;
}

TEST(SimDriveMeasure, TurnaroundLogTimesEachAnswerUntilTheNextBytes)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("turnaround.log"));
    DriveUnderTest drive({QStringLiteral("--turnaround-log"), log});
    drive.ask("\x1A");
    QThread::msleep(80);
    drive.ask("/1\r");
    QThread::msleep(40);
    drive.ask("U0\r"); // data mode, where a lone line feed is an item of its own
    drive.ask("\n");
    QThread::msleep(60);
    drive.ask("\r");
    ASSERT_EQ(drive.sim.stop(), 0);

    // One figure per answer the program reacted to; the last one never got a reaction.
    const std::vector<TTurnaround> lines = ReadTurnaroundLog(log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, 'Z');
    EXPECT_EQ(lines[1].kind, 'L');
    EXPECT_EQ(lines[2].kind, 'L');
    EXPECT_EQ(lines[3].kind, 'F');
    // Each covers at least the wait before the next item was sent.
    EXPECT_GE(lines[0].ns, 80'000'000);
    EXPECT_GE(lines[1].ns, 40'000'000);
    EXPECT_GE(lines[3].ns, 60'000'000);
}

TEST(SimDriveMeasure, TurnaroundLogSkipsAnswersTheClientSentAheadOf)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("turnaround.log"));
    DriveUnderTest drive({QStringLiteral("--turnaround-log"), log});
    // Two items in one write: the second did not wait for the first answer's prompt.
    ASSERT_TRUE(drive.client.send("/1\r/2\r"));
    ASSERT_TRUE(drive.client.readUntilPrompt());
    ASSERT_TRUE(drive.client.readUntilPrompt());
    QThread::msleep(50);
    drive.ask("/1\r");
    ASSERT_EQ(drive.sim.stop(), 0);

    const std::vector<TTurnaround> lines = ReadTurnaroundLog(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GE(lines[0].ns, 50'000'000);
}

} // namespace
