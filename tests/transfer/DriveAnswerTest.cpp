// SPDX-License-Identifier: MIT
// Finding the drive's refusal in its answer: the echo of the command is not part of it, the
// marker is matched at a line's start without regard to case, and an answer that ends in the
// prompt without a line end still counts.
#include "transfer/DriveAnswer.h"
#include "transfer/JobProgress.h"
#include "transfer/JobState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks two kinds of text made during a transfer: the refusal picked out of the drive's answer,
// and the progress shown to the user. For an answer, the marker is set, the command announced with
// Expect, the received chunks fed in order and the error taken once at the end. The progress tests
// give sector counts and elapsed time to JobProgressText and compare the whole sentence, with
// ReadPassName supplying the pass for a read's later passes.
struct AnswerCase {
    const char *name;
    std::string marker, command;
    std::vector<std::string> chunks;
    std::string error;
};

class DriveAnswerCases : public testing::TestWithParam<AnswerCase> {};

TEST_P(DriveAnswerCases, FindsTheFirstErrorLine)
{
    const AnswerCase &c = GetParam();
    TDriveAnswer answer;
    answer.SetMarker(c.marker);
    answer.Expect(c.command);
    for (const std::string &chunk : c.chunks)
        answer.Feed(chunk);
    EXPECT_EQ(answer.TakeError(), c.error);
    // Taking the error also clears it, so a second call must give an empty text.
    EXPECT_EQ(answer.TakeError(), "") << "an answer is read once";
}

// The name of each case becomes part of a test name, so it must be unique and made of letters and
// digits only. In SplitAcrossChunks even the CR and its LF arrive apart, yet they end one line.
// GluedToThePrompt keeps the "2>" because no line end separates it from the message. An empty
// marker turns the search off, and "?" replaces "Error" rather than adding to it. The long line is
// cut at 200 characters: "Error " is 6, and 194 x's follow.
INSTANTIATE_TEST_SUITE_P(
    DriveAnswer, DriveAnswerCases,
    testing::Values(
        AnswerCase{"Quiet", "Error", "s00001,0", {"s00001,0\r\n2>"}, ""},
        AnswerCase{"SeekRefused", "Error", "s00009,0", {"s00009,0\r\nError: seek out of range\r\n2>"},
                   "Error: seek out of range"},
        AnswerCase{"SplitAcrossChunks", "Error", "w,004,1", {"w,004,1\r\nEr", "ror: sector ", "out of range\r", "\n2>"},
                   "Error: sector out of range"},
        AnswerCase{"AnyCaseAndIndented", "Error", "r,000,1", {"r,000,1\r\n  ERROR 12 at LBA 5\r\n2>"},
                   "  ERROR 12 at LBA 5"},
        AnswerCase{"FirstOfTwo", "Error", "r,000,1", {"r,000,1\r\nerror one\r\nError two\r\n2>"}, "error one"},
        AnswerCase{"GluedToThePrompt", "Error", "r,000,1", {"r,000,1\r\nError: no seek 2>"}, "Error: no seek 2>"},
        AnswerCase{"MarkerInsideALine", "Error", "r,000,1", {"r,000,1\r\nNo Error\r\n2>"}, ""},
        AnswerCase{"Off", "", "s00009,0", {"s00009,0\r\nError: seek out of range\r\n2>"}, ""},
        AnswerCase{"OwnMarker", "?", "s00009,0", {"s00009,0\r\nError: x\r\n? bad track\r\n2>"}, "? bad track"},
        // A command that itself begins with the marker: its echo is no refusal, a second copy is.
        AnswerCase{"EchoAside", "s", "s00001,0", {"s00001,0\r\n2>"}, ""},
        AnswerCase{"EchoOnlyOnce", "s", "s00001,0", {"s00001,0\r\ns00001,0\r\n2>"}, "s00001,0"},
        AnswerCase{"LongLineKeptShort", "Error", "B0,0", {"B0,0\r\nError " + std::string(500, 'x') + "\r\n2>"},
                   "Error " + std::string(194, 'x')}),
    [](const testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

TEST(DriveAnswer, ANewItemForgetsTheAnswerBefore)
{
    TDriveAnswer answer;
    answer.Expect("s00009,0");
    answer.Feed("s00009,0\r\nError: seek out of range\r\n");
    // The first error was never taken; announcing the next command has to drop it, or it would be
    // blamed on "r,000,1".
    answer.Expect("r,000,1");
    answer.Feed("r,000,1\r\n2>");
    EXPECT_EQ(answer.TakeError(), "");
}

struct ProgressCase {
    bool write;
    // Sector counts need 64 bits: the largest case plans 4,294,967,296 sectors, one more than 32
    // bits hold.
    std::int64_t done, planned, elapsedMs;
    const char *text;
};

TEST(JobProgress, SaysTheShareDoneAndTheTimeLeft)
{
    // The time left is the pace so far applied to the rest: 589,091 ms for 4,500 sectors gives
    // about 720,000 ms for the other 5,500, hence 12 min. It is left out when nothing is done yet,
    // as there is no pace, and when all is done. The bytes are those of the planned sectors,
    // 10,000 times 512, and are shown for reads only.
    const ProgressCase cases[] = {
        {false, 4500, 10000, 589091, "Read 4,500 of 10,000 sectors (5,120,000 bytes), 45 %, 12 min left"},
        {false, 0, 10000, 5000, "Read 0 of 10,000 sectors (5,120,000 bytes), 0 %"},
        {true, 3, 6, 900, "Write 3 of 6 sectors, 50 %, 1 s left"},
        {true, 1, 2000000, 50, "Write 1 of 2,000,000 sectors, 0 %, 27 h 47 min left"},
        {false, 16, 16, 1000, "Read 16 of 16 sectors (8,192 bytes), 100 %"},
        {false, 0, 4294967296, 0, "Read 0 of 4,294,967,296 sectors (2,199,023,255,552 bytes), 0 %"},
    };
    for (const ProgressCase &c : cases)
        EXPECT_EQ(JobProgressText(c.write, c.done, c.planned, c.elapsedMs), c.text);
    // A read's later pass is named, counts its own sectors and carries its own pace forward.
    struct PassCase {
        std::uint8_t phase;
        std::int32_t retryPass, retryPasses;
        std::int64_t done, planned, elapsedMs;
        const char *text;
    };
    using TPhase = TJobState::TReadPhase;
    // Copy with retryPass 0 is the first pass and keeps the plain wording with its bytes; from
    // pass 1 on it is named a retry. The share is cut, not rounded, so 3 of 45 is 6 %, while the
    // time is rounded: 42 sectors at 2 s each are 84 s, shown as 1 min.
    const PassCase passes[] = {
        {std::uint8_t(TPhase::Retry), 1, 4, 1, 4, 3000, "Read, retry pass 1 of 4: 1 of 4 sectors, 25 %, 9 s left"},
        {std::uint8_t(TPhase::Copy), 2, 2, 0, 1, 0, "Read, retry pass 2 of 2: 0 of 1 sector, 0 %"},
        {std::uint8_t(TPhase::Trim), 0, 0, 3, 45, 6000, "Read, trimming: 3 of 45 sectors, 6 %, 1 min left"},
        {std::uint8_t(TPhase::Scrape), 0, 3, 12, 12, 900, "Read, scraping: 12 of 12 sectors, 100 %"},
        {std::uint8_t(TPhase::Copy), 0, 3, 1, 1, 900, "Read 1 of 1 sector (512 bytes), 100 %"},
    };
    for (const PassCase &c : passes)
        EXPECT_EQ(JobProgressText(false, c.done, c.planned, c.elapsedMs, ReadPassName(c.phase, c.retryPass, c.retryPasses)),
                  c.text);
    EXPECT_EQ(GroupedNumber(2147483647), "2,147,483,647");
    EXPECT_EQ(GroupedNumber(999), "999");
    // The sign is not counted as a digit when the commas are placed.
    EXPECT_EQ(GroupedNumber(-1000), "-1,000");
    // Only whole units that have passed are shown, so 59,999 ms is still 59 s and 179,999 ms is 2
    // min.
    EXPECT_EQ(NoGoodSectorText(40999), "no good sector for 40 s");
    EXPECT_EQ(NoGoodSectorText(59999), "no good sector for 59 s");
    EXPECT_EQ(NoGoodSectorText(179999), "no good sector for 2 min");
}

} // namespace
