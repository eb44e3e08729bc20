// SPDX-License-Identifier: MIT
// A script file read into the lines that go out, and the script's steps at the drive's prompts.
#include "transfer/CommandScript.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::string_literals;

namespace {

// Exercises a command script from file text to finished run. ParseScript is fed whole files as
// strings, and its lines or its refusal are compared with tables. The run is then driven by hand:
// StartScript loads the lines into a TJobState, ScriptFirstLine sends the first, and each
// ScriptStep stands for one prompt, given the error text found in the answer to the line sent
// before it. A recording host takes the place of the drive and the window, so what was sent and
// logged can be compared. The last test reads a real file from the temporary folder.
struct TParseCase {
    const char *name;
    std::string file;
    std::vector<TScriptLine> lines;
};

} // namespace

void PrintTo(const TScriptLine &line, std::ostream *out)
{
    *out << '{' << line.LineNumber << (line.IgnoreError ? " -" : " ") << '"' << line.Text << "\"}";
}

namespace {

// What the steps sent and logged.
class TRecordingHost : public TJobHost {
public:
    // Commands and raw text share one list, and log lines and messages the other, so order is kept
    // across the kinds but the kind itself is not.
    std::vector<std::string> sent, log;
    void SendCommand(const std::string &text) override { sent.push_back(text); }
    void SendRaw(const std::string &text) override { sent.push_back(text); }
    void AppendLog(const std::string &text) override { log.push_back(text); }
    void AppendLogLine(const std::string &text) override { log.push_back(text); }
    void ShowPosition(const std::string &, const std::string &) override {}
    std::string BytesText() override { return "512"; }
    void ShowMessage(const std::string &text) override { log.push_back(text); }
};

} // namespace

TEST(CommandScript, ParsesLinesSkippingBlanksAndComments)
{
    const TParseCase cases[] = {
        {"CRLF and LF lines, numbered in the file", "/2\r\n\r\ns0,0\n", {{"/2", false, 1}, {"s0,0", false, 3}}},
        {"comments, indented ones too; a # later in a line is sent", "# head\n  # note\nB 1#x\n", {{"B 1#x", false, 3}}},
        {"blank lines of spaces and tabs", " \t\n/1\n\t\n", {{"/1", false, 2}}},
        {"- ignores the error and is not sent", "-bogus\n- spaced\n", {{"bogus", true, 1}, {" spaced", true, 2}}},
        {"a last line without its line break", "/2\n/1", {{"/2", false, 1}, {"/1", false, 2}}},
        {"leading spaces of a command are the drive's to judge", "  /2\n", {{"  /2", false, 1}}},
        {"nothing to send", "# only\n\n", {}},
        {"CR-only lines, and CR CR as a blank line", "/2\r\rs0,0\r", {{"/2", false, 1}, {"s0,0", false, 3}}},
        {"a tab inside a line is sent", "B\t1\n", {{"B\t1", false, 1}}},
        {"a control character in a comment is not sent", "# \x1B[0m\n/2\n", {{"/2", false, 2}}},
    };
    for (const TParseCase &c : cases)
        EXPECT_EQ(ParseScript(c.file), c.lines) << c.name;
}

TEST(CommandScript, ALineWithAControlCharacterIsRefusedByNumber)
{
    // The literal is split after \x1B because a hex escape would take the following 1 as a further
    // digit. The s suffix keeps the text beyond the zero byte, where a plain literal would end.
    const struct {
        std::string file, message;
    } cases[] = {
        {"/2\nB\x1B" "1\n", "Line 2 of the script, \"B\\x1B1\", holds a control character; nothing was sent"},
        {"/2\r\n/1\0x\r\n"s, "Line 2 of the script, \"/1\\0x\", holds a control character; nothing was sent"},
        {"\x7F\n", "Line 1 of the script, \"\\x7F\", holds a control character; nothing was sent"},
    };
    for (const auto &c : cases) {
        try {
            ParseScript(c.file);
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// One line per prompt; a refused line stops the script unless it ignores its error; Stop ends it
// at the next prompt.
TEST(CommandScript, StepsSendTheNextLineAtEachPrompt)
{
    TJobState job;
    TRecordingHost host;
    // An empty script is refused before the job changes, so JobMode stays 0.
    EXPECT_THROW(StartScript(job, {}), std::invalid_argument);
    EXPECT_EQ(job.JobMode, 0);

    StartScript(job, ParseScript("/2\n-bogus\nbad\n/1\n"));
    ScriptFirstLine(job, host);
    ScriptStep(job, "", host);
    // The error belongs to "bogus", sent by the step before, and not to "bad", which this step
    // sends.
    ScriptStep(job, "Error: unknown command", host); // "-bogus": goes on
    EXPECT_EQ(host.sent, (std::vector<std::string> {"/2", "bogus", "bad"}));
    EXPECT_EQ(job.JobMode, 3);
    try {
        ScriptStep(job, "Error: unknown command", host);
        FAIL() << "a refused line stops the script";
    } catch (const std::runtime_error &error) {
        // The first number counts commands and the second the file's lines; they agree here
        // because the file has no blank or comment lines.
        EXPECT_STREQ(error.what(), "The drive answered \"Error: unknown command\" to script line 3 of 4, \"bad\" "
                                   "(line 3 of the file); the script stopped there");
    }
    // The job is idle again even though the step threw, which lets the same TJobState start the
    // next script.
    EXPECT_EQ(job.JobMode, 0);
    EXPECT_EQ(host.sent.size(), 3u);

    TRecordingHost done;
    StartScript(job, {{"a"}, {"b"}});
    ScriptFirstLine(job, done);
    // This step sends "b"; the next finds no line left and ends the job, so two lines take two
    // steps after the first line.
    ScriptStep(job, "", done);
    ScriptStep(job, "", done);
    EXPECT_EQ(job.JobMode, 0);
    EXPECT_EQ(done.log.back(), "Script done: 2 lines sent");

    TRecordingHost stopped;
    StartScript(job, {{"a"}, {"b"}});
    ScriptFirstLine(job, stopped);
    job.StopRequested = true;
    ScriptStep(job, "", stopped);
    EXPECT_EQ(stopped.sent, (std::vector<std::string> {"a"}));
    EXPECT_EQ(stopped.log.back(), "Script stopped after line 1 of 2");
    EXPECT_EQ(job.JobMode, 0);
}

TEST(CommandScript, LoadsAFileOrSaysWhyNot)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "korvane-script-test.txt";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // LoadScript opens the file. Binary mode keeps the CRLF as written.
    std::ofstream(path, std::ios::binary) << "# a\r\n/2\r\n";
    EXPECT_EQ(LoadScript(path, "shown.txt"), (std::vector<TScriptLine> {{"/2", false, 2}}));
    std::filesystem::remove(path);
    try {
        LoadScript(path, "shown.txt");
        FAIL() << "a missing script is refused";
    } catch (const std::runtime_error &error) {
        // Only the beginning is compared, since the reason after the colon comes from the system.
        EXPECT_EQ(std::string(error.what()).rfind("The script shown.txt could not be read: ", 0), 0u) << error.what();
    }
}
