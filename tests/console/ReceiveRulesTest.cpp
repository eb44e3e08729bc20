// SPDX-License-Identifier: MIT
#include "console/LogText.h"
#include "console/ReceiveRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Stands in for the job dispatcher only: each dispatch takes the answer's refusal and sends the
// next item, as the dispatcher does. The answer and the log text are the real ones.
struct Target : TReceiveTarget {
    // 0 is an idle console; the cases use 1 for a running job.
    int mode = 0;
    // While false, an answer is still matched and dispatched, but the last test expects none of
    // its text in the reply.
    bool awaitsDump = true;
    // Dispatches count the prompts taken as the end of an answer, strays those that answer nothing
    // the job sent.
    int dispatches = 0, strays = 0;
    std::string next = "r,000,1"; // the item each dispatch sends
    // Runs after the next item is expected, so a case can change the mode while a chunk is still
    // being worked through.
    std::function<void()> onDispatch;
    TDriveAnswer answer;
    TLogDecoder decoder;
    QString log;

    int JobMode() const override { return mode; }
    bool AwaitsDump() const override { return awaitsDump; }
    TDriveAnswer &Answer() override { return answer; }
    void Raspred() override
    {
        ++dispatches;
        answer.TakeError();
        // From here the echo of the next item is awaited: in "two prompts in one chunk" the second
        // '>' comes without it and counts as a stray.
        answer.Expect(next);
        if (onDispatch)
            onDispatch();
    }
    void StrayPrompt() override { ++strays; }
    void ShowReceived(std::string_view chunk) override { decoder.Append(chunk, log); }
};

struct Outcome {
    std::string reply;
    QString log;
    int dispatches, strays;
};

// One new target and one new rules object take all the chunks in order, so anything carried from
// chunk to chunk stems from this feed alone. The setup runs before the first chunk; job cases use
// it to name the line whose echo is expected.
Outcome Feed(const std::vector<std::string> &chunks, int mode, std::function<void(Target &)> setup = {})
{
    Target target;
    target.mode = mode;
    if (setup)
        setup(target);
    std::string reply;
    TReceiveRules rules;
    for (const std::string &chunk : chunks)
        rules.Receive(chunk, true, reply, target);
    return {reply, target.log, target.dispatches, target.strays};
}

} // namespace

// An answer is the bytes after the echo of the line sent, up to a '>' among a line's first bytes,
// wherever the chunks end; a prompt before the echo answers nothing the job sent.
TEST(ReceiveRules, AnAnswerEndsAtThePromptAfterItsEcho)
{
    // Its case cuts the 300 characters at 250, so neither chunk holds the whole echo.
    const std::string longLine(300, 'L');
    struct Case {
        const char *name;
        // Empty for an item that has no echo to wait for.
        std::string sent;
        std::vector<std::string> chunks;
        int dispatches, strays;
    };
    // In "2>s00000,0\r\n2>" the first '>' precedes the echo and is a stray, the second ends the
    // answer, so both counts are 1. The '>' of "R>W" stands too far along its line to be a prompt,
    // and the one in "B>x", though second in its line, belongs to the echo.
    const Case cases[] = {
        {"echo then prompt", "s00000,0", {"s00000,0\r\n2>"}, 1, 0},
        {"prompt split from its level", "s00000,0", {"s00000,0\r\n2", ">"}, 1, 0},
        {"CR-only line ends", "s00000,0", {"s00000,0\r2>"}, 1, 0},
        {"a '>' in the echo", "B>x", {"B>x\r\n2>"}, 1, 0},
        {"a chunk ending after the echo's '>'", "B>x", {"B>", "x\r\n2>"}, 1, 0},
        {"an echo longer than a kept line", longLine, {longLine.substr(0, 250), longLine.substr(250) + "\r\n2>"}, 1, 0},
        {"a column of characters", "B0,0", {"B0,0\r\n00000: 3E 3E  >>\r\n2>"}, 1, 0},
        {"a chunk ending after a column's '>'", "B0,0", {"B0,0\r\n00000: 3E 3E  >", ">\r\n2>"}, 1, 0},
        {"a status line holding a '>'", "s00000,0", {"s00000,0\r\nLED:000000CE FAddr:0024A5F1 R>W\r\n2>"}, 1, 0},
        {"a late line before the echo", "s00000,0", {"r,000,1\r\n", "s00000,0\r\n2>"}, 1, 0},
        {"a prompt before the echo", "s00000,0", {"2>s00000,0\r\n2>"}, 1, 1},
        {"two prompts in one chunk", "s00000,0", {"s00000,0\r\n2>\r\n2>"}, 1, 1},
        {"another line repeated", "s00000,0", {"s00001,0\r\n2>"}, 0, 1},
        {"an item without an echo", "", {"\r\nT>"}, 1, 0},
        {"no prompt yet", "s00000,0", {"s00000,0\r\n2"}, 0, 0},
        {"empty chunk", "s00000,0", {""}, 0, 0},
    };
    for (const Case &c : cases) {
        const Outcome out = Feed(c.chunks, 1, [&](Target &t) { t.answer.Expect(c.sent); });
        EXPECT_EQ(out.dispatches, c.dispatches) << c.name;
        EXPECT_EQ(out.strays, c.strays) << c.name;
    }
}

// The job's level command answered without a line: the drive does not echo, and its prompts are
// then found as before answers were checked, by the chunk's last two bytes.
TEST(ReceiveRules, ADriveThatDoesNotEchoKeepsTheChunkEndRule)
{
    struct Case {
        const char *name;
        std::vector<std::string> chunks;
        int dispatches;
    };
    // Each of the last two bytes is tested by itself: "2>>" dispatches twice and "2> " once, while
    // "2>\r" grows to "2>\r\n", whose last two bytes hold no '>'.
    const Case cases[] = {
        {"ends in prompt", {"s00000,0\r\n2>"}, 1},
        {"ends in two prompts", {"2>>"}, 2},
        {"prompt then a space", {"2> "}, 1},
        {"prompt then CR: the added LF pushes it out", {"2>\r"}, 0},
        {"prompt earlier in the chunk", {"2> abc"}, 0},
        {"one per chunk", {"1>", "2>", "x"}, 2},
    };
    for (const Case &c : cases) {
        Target target;
        target.mode = 1;
        // The flag goes with the level command, the one item whose bare prompt shows that the
        // drive does not echo.
        target.answer.Expect("/2", true);
        std::string reply;
        TReceiveRules rules;
        // The prompt arrives without "/2" before it. It still dispatches, and it turns off the
        // echo check for the chunks that follow.
        rules.Receive("\r\n2>", true, reply, target);
        ASSERT_EQ(target.dispatches, 1);
        EXPECT_FALSE(target.answer.Checked());
        EXPECT_TRUE(target.answer.TakeNoEcho());
        EXPECT_FALSE(target.answer.TakeNoEcho()) << "said once";
        for (const std::string &chunk : c.chunks)
            rules.Receive(chunk, true, reply, target);
        // Less the one dispatch made by the prompt before the loop.
        EXPECT_EQ(target.dispatches - 1, c.dispatches) << c.name;
    }
    Target ended;
    ended.mode = 1;
    ended.answer.Expect("/2", true);
    // The count is raised before this runs: the first dispatch leaves the mode at 1, the second
    // sets it to 0. The last '>' of "2>>" then finds no job, and the total stays 2 instead of 3.
    ended.onDispatch = [&ended] { ended.mode = ended.dispatches < 2 ? 1 : 0; };
    std::string reply;
    TReceiveRules rules;
    rules.Receive("2>", true, reply, ended);
    rules.Receive("2>>", true, reply, ended);
    EXPECT_EQ(ended.dispatches, 2) << "the second test reads the job mode again";
    // With its echo present, the same command is answered in the ordinary way.
    const Outcome echoing = Feed({"/2\r\n2>"}, 1, [](Target &t) { t.answer.Expect("/2", true); });
    EXPECT_EQ(echoing.dispatches, 1);
    EXPECT_EQ(Feed({"2>>"}, 0).dispatches, 0) << "idle console dispatches nothing";
}

TEST(ReceiveRules, TheLogShowsLinesAndTheAnswerHoldsExactlyTheBytesSent)
{
    struct Case {
        const char *name;
        std::vector<std::string> chunks;
        QString log;
    };
    // A CR that ends a chunk and an LF that opens the next make one line end: "ab\r", "\n\r",
    // "\ncd" holds two of them and so shows a single blank line.
    const Case cases[] = {
        {"CR LF in one chunk", {"ab\r\ncd"}, "ab\ncd"},
        {"CR LF split across chunks", {"ab\r", "\ncd"}, "ab\ncd"},
        {"CR-only line ends", {"ab\r", "cd\r", "2>"}, "ab\ncd\n2>"},
        {"lone LF", {"ab\ncd"}, "ab\ncd"},
        {"CR LF then a blank line across chunks", {"ab\r", "\n\r", "\ncd"}, "ab\n\ncd"},
        {"lone LF chunk after CR", {"ab\r", "\n", "cd"}, "ab\ncd"},
        {"inner CR", {"ab\rcd"}, "ab\ncd"},
        {"two line ends", {"a\r\n\r\nb"}, "a\n\nb"},
        {"NUL and control glyphs", {"\0\x01\x1A>"s}, QString(QChar(0x2400)) + QChar(0x263A) + QChar(0x2192) + ">"},
        {"code page 437 upper half", {"\xB0\xDB\x80"}, QString(QChar(0x2591)) + QChar(0x2588) + QChar(0x00C7)},
    };
    for (const Case &c : cases) {
        const Outcome out = Feed(c.chunks, 0);
        EXPECT_EQ(out.reply, "") << c.name << ": an idle console keeps nothing";
        EXPECT_EQ(out.log, c.log) << c.name;
        std::string sent;
        for (const std::string &chunk : c.chunks)
            sent += chunk;
        // With nothing to wait for, the answer starts at the first byte received.
        const Outcome held = Feed(c.chunks, 1, [](Target &t) { t.answer.Expect({}); });
        // Without a '>' find() gives npos and substr() takes everything; "ab\r", "cd\r", "2>" must
        // be held as "ab\rcd\r2".
        EXPECT_EQ(held.reply, sent.substr(0, sent.find('>'))) << c.name << ": no added line feed is stored";
    }
}

TEST(ReceiveRules, ReplyTextHoldsTheAnswerAfterItsEchoOnlyWhileADumpIsAwaited)
{
    Target target;
    target.mode = 1;
    // Old text, to show that it is cleared even when no dump is awaited.
    std::string reply = "old";
    TReceiveRules rules;
    target.awaitsDump = false;
    target.answer.Expect("s00000,0");
    rules.Receive("s00000,0\r\n2>", true, reply, target);
    EXPECT_EQ(reply, "");
    target.awaitsDump = true;
    target.answer.Expect("B0,0");
    // The late line and the echo with its CR are left out. The LF of that line end comes in the
    // next chunk and is therefore the first byte held.
    rules.Receive("late\r\nB0,0\r", true, reply, target);
    rules.Receive("\nBuffer 0\r\n2>", true, reply, target);
    EXPECT_EQ(reply, "\nBuffer 0\r\n2") << "echo and '>' aside";
    EXPECT_EQ(target.log, "") << "during a job nothing is shown";
}
