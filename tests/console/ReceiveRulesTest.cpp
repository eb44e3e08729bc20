#include "link/LogText.h"
#include "link/ReceiveRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Stands in for the job dispatcher only; the log text comes from the real decoder.
struct Target : TReceiveTarget {
    int mode = 0;
    bool awaitsDump = true;
    int dispatches = 0;
    std::function<void()> onDispatch;
    TLogDecoder decoder;
    QString log;

    int JobMode() const override { return mode; }
    bool AwaitsDump() const override { return awaitsDump; }
    void AnswerReceived(std::string_view) override {}
    void Raspred() override
    {
        ++dispatches;
        if (onDispatch)
            onDispatch();
    }
    void ShowReceived(std::string_view chunk) override { decoder.Append(chunk, log); }
};

struct Outcome {
    std::string reply;
    QString log;
    int dispatches;
};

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
    return {reply, target.log, target.dispatches};
}

} // namespace

TEST(ReceiveRules, PromptCountsOnlyAsOneOfTheChunksLastTwoBytes)
{
    struct Case {
        const char *name;
        std::vector<std::string> chunks;
        int dispatches;
    };
    const Case cases[] = {
        {"ends in prompt", {"s00000,0\r\n2>"}, 1},
        {"ends in two prompts", {"2>>"}, 2},
        {"prompt then a space", {"2> "}, 1},
        {"prompt then a line feed", {"2>\n"}, 1},
        {"prompt then CR: the added LF pushes it out", {"2>\r"}, 0},
        {"prompt earlier in the chunk", {"2> abc"}, 0},
        {"one-byte chunk", {">"}, 1},
        {"prompt split from its level", {"\r\n2", ">"}, 1},
        {"empty chunk", {""}, 0},
        {"one per chunk", {"1>", "2>", "x"}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Feed(c.chunks, 1).dispatches, c.dispatches) << c.name;
}

TEST(ReceiveRules, SecondDispatchReadsTheJobModeAgain)
{
    const Outcome ended = Feed({"2>>"}, 1, [](Target &t) { t.onDispatch = [&t] { t.mode = 0; }; });
    EXPECT_EQ(ended.dispatches, 1);
    EXPECT_EQ(Feed({"2>>"}, 0).dispatches, 0) << "idle console dispatches nothing";
}

TEST(ReceiveRules, ReplyTextHoldsExactlyTheBytesSentAndTheLogShowsLines)
{
    struct Case {
        const char *name;
        std::vector<std::string> chunks;
        QString log;
    };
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
        std::string sent;
        for (const std::string &chunk : c.chunks)
            sent += chunk;
        EXPECT_EQ(out.reply, sent) << c.name << ": no added line feed is stored";
        EXPECT_EQ(out.log, c.log) << c.name;
    }
}

TEST(ReceiveRules, ReceivedTextIsLetGoWhenNoDumpIsAwaited)
{
    Target target;
    std::string reply = "old";
    TReceiveRules rules;
    target.awaitsDump = false;
    rules.Receive("echo\r\n2>", true, reply, target);
    EXPECT_EQ(reply, "");
    target.awaitsDump = true;
    rules.Receive("B0,0\r", true, reply, target);
    rules.Receive("\n", true, reply, target);
    EXPECT_EQ(reply, "B0,0\r\n");
}

TEST(ReceiveRules, DuringAJobNothingIsShownButEverythingIsStored)
{
    const Outcome out = Feed({"B0,0\r", "\nBuffer 0\r\n2>"}, 1);
    EXPECT_EQ(out.log, "");
    EXPECT_EQ(out.reply, "B0,0\r\nBuffer 0\r\n2>");
    EXPECT_EQ(out.dispatches, 1);
}
