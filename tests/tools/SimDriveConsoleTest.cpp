// SPDX-License-Identifier: MIT
// The simulator's console rules: levels, Ctrl-Z, line splitting, error lines
// and data mode, over its real pty.
#include "DriveFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// `send` holds the raw bytes for the line; `expect` is the whole answer with '~' where the line
// end goes, so one script serves both CR and CR LF. In the data mode script an empty `expect`
// marks bytes that get no answer.
struct Exchange {
    std::string send;
    std::string expect;
};

class ConsoleLineEnd : public ::testing::TestWithParam<bool> {};

TEST_P(ConsoleLineEnd, LevelsPromptsAndCtrlZ)
{
    const bool crOnly = GetParam();
    DriveUnderTest drive(crOnly ? QStringList {QStringLiteral("--cr-only")} : QStringList {});
    // Order matters: each step starts at the level the step before it left. "/2ab" plus Ctrl-Z is
    // sent at level 1 and must end at T with none of the typed text in the answer.
    const std::vector<Exchange> script = {
        {"\r", "~T>"},
        {"/1\r", "/1~1>"},
        {"/2\r", "/2~2>"},
        {"\x1a", "~T>"},
        {"\n/1\n\r", "/1~1>"},   // outside data mode LF is dropped, also inside a line
        {"/2ab\x1a", "~T>"},     // Ctrl-Z throws away what was typed on the line
        {"/9\r", "/9~9>"},
        {"\x1a", "~T>"},
    };
    // A mismatch does not stop the loop, so the later steps still run; the printed form makes
    // control bytes such as 0x1A readable in the failure.
    for (const Exchange &step : script)
        EXPECT_EQ(drive.ask(step.send), WithEol(step.expect, crOnly)) << ::testing::PrintToString(step.send);
    EXPECT_EQ(drive.sim.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(SimDrive, ConsoleLineEnd, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "CrOnly" : "CrLf"; });

struct ErrorCase {
    const char *name;
    bool withImage;
    // Sent one at a time to reach the level and position the case needs. The answers are not
    // checked, since one case needs a seek here that is refused.
    std::vector<std::string> setup;
    std::string send;
    std::string expect;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `ErrorCase`; otherwise a failure prints the struct's raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConsoleError : public ::testing::TestWithParam<ErrorCase> {};

// Numbers on the line are hex and ranges start at 0. s14 is track 20, the first one past 0 to 19,
// while s13 is track 19 and valid, so "s13,3" can fail only on its head. Sector C is 12, one past
// 0 to 11.
TEST_P(ConsoleError, AnswersOneErrorLineThenThePrompt)
{
    const ErrorCase &c = GetParam();
    // Declared before the drive, so it is destroyed after it and outlives the drive using its
    // arguments.
    TestImage image;
    DriveUnderTest drive(c.withImage ? image.args(1) : QStringList {});
    for (const std::string &item : c.setup)
        drive.ask(item);
    // The prompt is part of the comparison, so this also shows that a refused command leaves the
    // level alone: "U0" at level 2 must still end in "2>".
    EXPECT_EQ(drive.ask(c.send), WithEol(c.expect, false));
}

// Geometry 20 tracks (0x14), 3 heads, 12 sectors (0xC).
INSTANTIATE_TEST_SUITE_P(
    SimDrive, ConsoleError,
    ::testing::Values(
        ErrorCase {"Unknown", true, {}, "X\r", "X~Error: unknown command~T>"},
        ErrorCase {"CaseSensitive", true, {}, "b0,0\r", "b0,0~Error: unknown command~T>"},
        ErrorCase {"LevelNeedsDigit", true, {}, "/T\r", "/T~Error: unknown command~T>"},
        ErrorCase {"SeekAtLevel1", true, {"/1\r"}, "s0,0\r", "s0,0~Error: not at level 2~1>"},
        ErrorCase {"ReadAtLevelT", true, {}, "r,3,1\r", "r,3,1~Error: not at level 2~T>"},
        ErrorCase {"WriteAtLevel1", true, {"/1\r"}, "w,3,1\r", "w,3,1~Error: not at level 2~1>"},
        ErrorCase {"DataModeAtLevel2", true, {"/2\r"}, "U0\r", "U0~Error: not at level 1~2>"},
        ErrorCase {"ReadBeforeSeek", true, {"/2\r"}, "r,3,1\r", "r,3,1~Error: no seek~2>"},
        ErrorCase {"CountNotOne", true, {"/2\r", "s0,0\r"}, "r,3,2\r", "r,3,2~Error: count must be 1~2>"},
        ErrorCase {"TrackOutOfRange", true, {"/2\r"}, "s14,0\r", "s14,0~Error: seek out of range~2>"},
        ErrorCase {"HeadOutOfRange", true, {"/2\r"}, "s13,3\r", "s13,3~Error: seek out of range~2>"},
        ErrorCase {"SectorOutOfRange", true, {"/2\r", "s13,2\r"}, "w,C,1\r", "w,C,1~Error: sector out of range~2>"},
        ErrorCase {"FailedSeekForgetsPosition", true, {"/2\r", "s0,0\r", "s14,0\r"}, "r,3,1\r",
                   "r,3,1~Error: no seek~2>"},
        ErrorCase {"SeekNotHex", true, {"/2\r"}, "sZZ,0\r", "sZZ,0~Error: bad arguments~2>"},
        ErrorCase {"SeekWithoutImage", false, {"/2\r"}, "s0,0\r", "s0,0~Error: no disk image~2>"},
        ErrorCase {"WriteWithoutImage", false, {"/2\r"}, "w,3,1\r", "w,3,1~Error: no disk image~2>"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimDriveHelp, ConsoleAndCommandLineListTheCommandsAndLevels)
{
    // One list checks both the console's help and the command line's usage text, so a name must be
    // spelled the same in both.
    const char *const names[] = {"Ctrl-Z", "/N", "sTRACK,HEAD", "r,SECTOR,1", "w,SECTOR,1", "Btext", "Un",
                                 "flood", "help", "Levels:"};
    for (const bool crOnly : {false, true}) {
        DriveUnderTest drive(crOnly ? QStringList {QStringLiteral("--cr-only")} : QStringList {});
        // "T" has to come first: it is the level a new drive starts at, and the same drive then
        // moves on to level 2.
        for (const char *level : {"T", "2"}) {
            if (std::string(level) == "2")
                drive.ask("/2\r");
            const std::string answer = drive.ask("help\r");
            SCOPED_TRACE(answer);
            const std::string echo = "help" + Eol(crOnly);
            // The cuts below count from the end of the echo, so nothing after this makes sense if
            // the answer starts differently.
            ASSERT_EQ(answer.rfind(echo, 0), 0u);
            EXPECT_EQ(answer.substr(answer.size() - 2), std::string(level) + ">");
            // What is left between the echo and the two prompt bytes, such as "T>".
            const std::string list = answer.substr(echo.size(), answer.size() - echo.size() - 2);
            EXPECT_EQ(list.find('>'), std::string::npos) << "a '>' would end the answer for a prompt-paced client";
            EXPECT_EQ(list.find("Error"), std::string::npos);
            // The list must close with a line end, so that the prompt starts a line of its own.
            EXPECT_EQ(list.substr(list.size() - Eol(crOnly).size()), Eol(crOnly));
            for (const char *name : names)
                EXPECT_NE(list.find(name), std::string::npos) << name;
        }
    }

    QProcess process;
    process.start(SimDrive::binaryPath(), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString usage = QString::fromLatin1(process.readAllStandardOutput());
    EXPECT_TRUE(usage.contains("--latency-ms"));
    for (const char *name : names)
        EXPECT_TRUE(usage.contains(QLatin1String(name))) << name;
}

TEST(SimDriveDataMode, StoresHexPairsAndRejectsTheRest)
{
    DriveUnderTest drive;
    // A rejected line does not end data mode: after "/2" is refused as a bad byte, "AB" is still
    // taken. Only the empty line and Ctrl-Z lead out.
    const std::vector<Exchange> script = {
        {"/1\r", "/1~1>"},
        {"U200\r", "U200~1>"},
        {"\n", "1>"},                          // a lone LF: the prompt alone
        {"G1\r", "G1~Error: bad data byte~1>"},
        {"ab\r", "ab~Error: bad data byte~1>"}, // upper case only
        {"/2\r", "/2~Error: bad data byte~1>"}, // no commands in data mode
        {"AB\r", "AB~1>"},
        {"\r", "~1>"},                          // an empty line leaves data mode
        {"/2\r", "/2~2>"},
        {"\n", ""},                             // outside data mode LF is no item
        {"/1\r", "/1~1>"},
        {"U0\r", "U0~1>"},
        {"\x1a", "~T>"},                        // Ctrl-Z leaves data mode too
        {"/1\r", "/1~1>"},
    };
    for (const Exchange &step : script) {
        // With no prompt coming, `ask` would have nothing to wait for. The next step's exact
        // comparison shows that the line feed added no output.
        if (step.expect.empty()) {
            ASSERT_TRUE(drive.client.send(step.send));
            continue;
        }
        EXPECT_EQ(drive.ask(step.send), WithEol(step.expect, false)) << ::testing::PrintToString(step.send);
    }
}

TEST(SimDriveDataMode, ByteAfterAFullBufferIsAnError)
{
    DriveUnderTest drive;
    drive.ask("/1\r");
    drive.ask("U0\r");
    // The pairs go without line feeds between them; each needs only its CR. U0 starts at the
    // buffer's beginning, so 512 pairs fill it and the next is one too many.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(drive.ask("00\r"), "00\r\n1>") << "byte " << i;
    EXPECT_EQ(drive.ask("01\r"), "01\r\nError: buffer full\r\n1>");
    EXPECT_EQ(drive.ask("\r"), "\r\n1>");
}

} // namespace
