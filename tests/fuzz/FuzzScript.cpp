// SPDX-License-Identifier: MIT
// A command script's file of any bytes, read by LoadScript and run as a job runs it: either the
// lines the job sends are exactly the file's command lines as read here, a byte at a time, or
// the script is refused with a message naming the line that cannot be sent.

#include "FuzzInput.h"
#include "WorkDir.h"

#include "transfer/CommandScript.h"
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TExpected {
    std::vector<TScriptLine> Lines;
    int RefusedLine = 0; // the file's line that holds a control character; 0 none
};

// The file read its own way: a line ends at CR, at LF, or at CR LF; a line of blanks alone, or
// whose first byte past its blanks is '#', is no command; a command that holds a control byte
// (tab aside) cannot be sent; a leading '-' lets the drive refuse the line.
TExpected ReadScriptText(std::string_view text)
{
    TExpected expected;
    std::string line;
    int number = 0;
    bool open = false; // a line has begun and not yet ended
    auto finish = [&] {
        ++number;
        bool comment = false, command = false;
        for (const char c : line) {
            if (c == ' ' || c == '\t')
                continue;
            comment = c == '#';
            command = !comment;
            break;
        }
        if (command && expected.RefusedLine == 0) {
            for (const char c : line) {
                const auto byte = static_cast<unsigned char>(c);
                if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
                    expected.RefusedLine = number;
                    break;
                }
            }
            if (expected.RefusedLine == 0) {
                const bool ignore = line[0] == '-';
                expected.Lines.push_back({ignore ? line.substr(1) : line, ignore, number});
            }
        }
        line.clear();
        open = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            finish();
        } else if (c == '\r') {
            finish();
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        finish();
    return expected;
}

// What the job sends and logs; the engine adds the line end.
class TRecordingHost : public TJobHost {
public:
    std::vector<std::string> Sent;
    std::vector<std::string> Log;
    void SendCommand(const std::string &text) override { Sent.push_back(text); }
    void SendRaw(const std::string &text) override { Sent.push_back("raw:" + text); }
    void AppendLog(const std::string &text) override { Log.push_back(text); }
    void AppendLogLine(const std::string &text) override { Log.push_back(text); }
    void ShowPosition(const std::string &, const std::string &) override {}
    std::string BytesText() override { return "512"; }
    void ShowMessage(const std::string &text) override { Log.push_back("box:" + text); }
};

TJobState &Job()
{
    static TJobState job;
    return job;
}

// Runs the script, the drive refusing the lines refused says; the lines sent, and the error the
// script stopped with (empty for none).
std::vector<std::string> RunScript(const std::vector<TScriptLine> &lines, const std::vector<bool> &refused,
                                   std::string &stopped)
{
    TJobState &job = Job();
    TRecordingHost host;
    StartScript(job, lines);
    ScriptFirstLine(job, host);
    stopped.clear();
    while (job.JobMode == JobModes::kScript) {
        FUZZ_CHECK(host.Sent.size() == job.ScriptNext);
        FUZZ_CHECK(host.Sent.size() <= lines.size());
        const std::size_t answered = host.Sent.size() - 1;
        try {
            ScriptStep(job, refused[answered] ? "Error 1" : "", host);
        } catch (const std::runtime_error &error) {
            stopped = error.what();
            FUZZ_CHECK(job.JobMode == JobModes::kIdle);
        }
    }
    if (stopped.empty())
        FUZZ_CHECK(!host.Log.empty() && host.Log.back() == "Script done: " + std::to_string(lines.size()) + " lines sent");
    return host.Sent;
}

void CheckRuns(const TExpected &expected, std::size_t seed)
{
    const std::vector<TScriptLine> &lines = expected.Lines;
    // Unrefused: every command line goes out, in order, as the file has it.
    std::string stopped;
    const std::vector<std::string> sent = RunScript(lines, std::vector<bool>(lines.size(), false), stopped);
    FUZZ_CHECK(stopped.empty());
    FUZZ_CHECK(sent.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(sent[i] == lines[i].Text);

    // Some refused: the script goes on past a line marked '-' and ends at the first other one.
    std::vector<bool> refused(lines.size());
    std::size_t stopAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        refused[i] = (seed + i * 7) % 5 == 0;
        if (refused[i] && !lines[i].IgnoreError && stopAt == lines.size())
            stopAt = i;
    }
    const std::vector<std::string> sentRefused = RunScript(lines, refused, stopped);
    FUZZ_CHECK(sentRefused.size() == (stopAt == lines.size() ? lines.size() : stopAt + 1));
    for (std::size_t i = 0; i < sentRefused.size(); ++i)
        FUZZ_CHECK(sentRefused[i] == lines[i].Text);
    if (stopAt == lines.size()) {
        FUZZ_CHECK(stopped.empty());
    } else {
        const std::string named = "script line " + std::to_string(stopAt + 1) + " of " + std::to_string(lines.size());
        FUZZ_CHECK(stopped.find(named) != std::string::npos);
        FUZZ_CHECK(stopped.find("(line " + std::to_string(lines[stopAt].LineNumber) + " of the file)")
                   != std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    EnterOwnWorkDir(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    {
        std::ofstream out("script.txt", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        FUZZ_CHECK(out.good());
    }
    const TExpected expected = ReadScriptText(text);

    std::optional<std::vector<TScriptLine>> lines;
    std::string refusal;
    try {
        lines = LoadScript("script.txt", "script.txt");
    } catch (const std::runtime_error &error) {
        refusal = error.what();
    }
    if (expected.RefusedLine != 0) {
        FUZZ_CHECK(!lines);
        const std::string named = "Line " + std::to_string(expected.RefusedLine) + " of the script, ";
        FUZZ_CHECK(refusal.rfind(named, 0) == 0);
        FUZZ_CHECK(refusal.find("holds a control character; nothing was sent") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(lines && refusal.empty());
    FUZZ_CHECK(*lines == expected.Lines);
    FUZZ_CHECK(ParseScript(text) == expected.Lines);

    if (expected.Lines.empty()) {
        // Nothing to send: refused before the job starts, saying why.
        try {
            StartScript(Job(), expected.Lines);
            FUZZ_CHECK(!"a script with no line started");
        } catch (const std::invalid_argument &error) {
            FUZZ_CHECK(std::string_view(error.what()).find("no command line") != std::string_view::npos);
        }
        return 0;
    }
    CheckRuns(expected, size);
    return 0;
}
