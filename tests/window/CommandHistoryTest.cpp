// SPDX-License-Identifier: MIT
// The command line's history on its own: Up and Down as a shell has them.
#include "window/CommandHistory.h"

#include <gtest/gtest.h>

TEST(CommandHistory, UpAndDownWalkTheTypedLinesAndGiveBackTheDraft)
{
    TCommandHistory history;
    EXPECT_EQ(history.Up("draft"), "draft") << "nothing typed yet";
    EXPECT_EQ(history.Down("draft"), "draft");

    for (const char *line : {"/2", "", "s00001,1", "s00001,1", "B0"})
        history.Add(line); // the empty line and the repeat are not kept

    struct Step {
        bool up;
        const char *shows;
    };
    const Step steps[] = {{true, "B0"}, {true, "s00001,1"}, {true, "/2"}, {true, "/2"}, // the oldest stays
                          {false, "s00001,1"}, {false, "B0"}, {false, "typing"}, {false, "typing"}};
    QString line = "typing";
    for (const Step &step : steps) {
        line = step.up ? history.Up(line) : history.Down(line);
        EXPECT_EQ(line, step.shows) << (step.up ? "Up" : "Down");
    }

    history.Up(line);
    history.Add("s00001,1"); // a recalled line sent again goes on top, and browsing starts over
    EXPECT_EQ(history.Up(""), "s00001,1");
    EXPECT_EQ(history.Up("s00001,1"), "B0");
}
