// SPDX-License-Identifier: MIT
// The console faults: a missing echo, unsolicited status lines and prompts,
// and a data byte heard wrong, over the simulator's real pty.
#include "DriveFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Exchange {
    std::string send;
    std::string expect;
};

struct ScriptCase {
    const char *name;
    QStringList args;
    bool crOnly;
    std::vector<Exchange> script;
};

void PrintTo(const ScriptCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConsoleFault : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ConsoleFault, AnswersChangeExactlyAsTheOptionSays)
{
    const ScriptCase &c = GetParam();
    DriveUnderTest drive(c.crOnly ? c.args + QStringList {QStringLiteral("--cr-only")} : c.args);
    for (const Exchange &step : c.script) {
        const std::string expected = WithEol(step.expect, c.crOnly);
        EXPECT_EQ(drive.askUntil(step.send, expected), expected) << ::testing::PrintToString(step.send);
    }
    EXPECT_EQ(drive.client.partial(), "");
    EXPECT_EQ(drive.sim.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SimDrive, ConsoleFault,
    ::testing::Values(
        ScriptCase {"NoEcho",
                    {"--no-echo"},
                    false,
                    {{"/1\r", "1>"},
                     {"X\r", "Error: unknown command~1>"},
                     {"U0\r", "1>"},
                     {"AB\r", "1>"},
                     {"\n", "1>"},
                     {"\r", "1>"},
                     {"\x1a", "~T>"}}},
        // Lines of every kind get one, lone LFs and Ctrl-Z none; the counter runs over all of them.
        ScriptCase {"StatusLineAfterEveryEcho",
                    {"--status-line", "100"},
                    false,
                    {{"/1\r", "/1~LED:000000CE FAddr:00000001~1>"},
                     {"U0\r", "U0~LED:000000CE FAddr:00000002 R>W~1>"},
                     {"\n", "1>"},
                     {"AB\r", "AB~LED:000000CE FAddr:00000003~1>"},
                     {"\r", "~LED:000000CE FAddr:00000004 R>W~1>"},
                     {"\x1a", "~T>"},
                     {"X\r", "X~LED:000000CE FAddr:00000005~Error: unknown command~T>"}}},
        ScriptCase {"StatusLineWithoutEcho",
                    {"--status-line", "100", "--no-echo"},
                    true,
                    {{"/2\r", "LED:000000CE FAddr:00000001~2>"}, {"/1\r", "LED:000000CE FAddr:00000002 R>W~1>"}}},
        // Items of every kind count, the second prompt shows the level the item left.
        ScriptCase {"ExtraPrompt",
                    {"--extra-prompt", "2,4,5"},
                    true,
                    {{"/1\r", "/1~1>"},
                     {"U0\r", "U0~1>~1>"},
                     {"\n", "1>"},
                     {"\n", "1>~1>"},
                     {"\x1a", "~T>~T>"},
                     {"/2\r", "/2~2>"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimDriveStatusLine, TheSeedPicksTheLines)
{
    auto transcript = [](const QString &seed) {
        DriveUnderTest drive({QStringLiteral("--status-line"), QStringLiteral("50"), QStringLiteral("--seed"), seed});
        std::string all;
        for (int i = 0; i < 40; ++i) {
            const std::string level(1, char('1' + i % 2));
            all += drive.askUntil("/" + level + "\r", "\r\n" + level + ">");
        }
        return all;
    };
    const std::string first = transcript(QStringLiteral("9"));
    EXPECT_EQ(transcript(QStringLiteral("9")), first);

    std::size_t lines = 0;
    for (std::size_t at = first.find("LED:"); at != std::string::npos; at = first.find("LED:", at + 1))
        ++lines;
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 40u);
}

// The drive hears the second data byte wrong (a bad line in between does not count): it echoes
// and stores the value it heard, and the write puts that on the disk.
TEST(SimDriveEchoError, EchoesAndStoresTheByteItHeard)
{
    TestImage image;
    DriveUnderTest drive(image.args(4) + QStringList {QStringLiteral("--echo-error"), QStringLiteral("2,514")});
    QByteArray data = MakeRandomBytes(512, 17);
    data[0] = char(0xCB);
    data[1] = char(0xCB);
    const QByteArray before = ReadFile(image.path());

    EXPECT_EQ(drive.ask("/1\r"), "/1\r\n1>");
    EXPECT_EQ(drive.ask("U0\r"), "U0\r\n1>");
    EXPECT_EQ(drive.ask("CB\r"), "CB\r\n1>");
    EXPECT_EQ(drive.ask("\n"), "1>");
    EXPECT_EQ(drive.ask("G1\r"), "G1\r\nError: bad data byte\r\n1>");
    EXPECT_EQ(drive.ask("\n"), "1>");
    EXPECT_EQ(drive.ask("CB\r"), "CA\r\n1>");
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (qsizetype i = 2; i < data.size(); ++i) {
        const auto byte = std::uint8_t(data[i]);
        const std::string pair {kHex[byte >> 4], kHex[byte & 0xF]};
        ASSERT_EQ(drive.ask("\n"), "1>");
        ASSERT_EQ(drive.ask(pair + "\r"), pair + "\r\n1>") << "byte " << i;
    }
    EXPECT_EQ(drive.ask("\r"), "\r\n1>");
    EXPECT_EQ(drive.ask("/2\r"), "/2\r\n2>");
    EXPECT_EQ(drive.ask("s0,1\r"), "s0,1\r\n2>");
    EXPECT_EQ(drive.ask("w,3,1\r"), "w,3,1\r\n2>");

    QByteArray expected = before;
    data[1] = char(0xCA);
    expected.replace(TestImage::offsetOf(0, 1, 3), 512, data);
    EXPECT_TRUE(ReadFile(image.path()) == expected) << "the image differs from the one expected";

    // The count runs on over data modes: the second byte of the next one is the 514th.
    EXPECT_EQ(drive.ask("/1\r"), "/1\r\n1>");
    EXPECT_EQ(drive.ask("U0\r"), "U0\r\n1>");
    EXPECT_EQ(drive.ask("00\r"), "00\r\n1>");
    EXPECT_EQ(drive.ask("00\r"), "01\r\n1>");
    EXPECT_EQ(drive.ask("00\r"), "00\r\n1>");
}

} // namespace
