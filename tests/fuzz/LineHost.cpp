// SPDX-License-Identifier: MIT
#include "LineHost.h"

#include "FuzzTrace.h"

#include <cstdio>
#include <utility>

// Sends a job's items down the drive line, showing each to the trace and the tap first; log text
// goes only to the trace, while boxes are also kept until taken.
TLineHost::TLineHost(TDriveLine &line, std::string bytesText) : line_(line), bytesText_(std::move(bytesText)) {}

void TLineHost::SendCommand(const std::string &text)
{
    SendRaw(text + "\r");
}

void TLineHost::SendRaw(const std::string &text)
{
    if (FuzzTracing())
        std::fprintf(stderr, "sent     %s\n", TraceText(text).c_str());
    // A command arrives here with its line end, so "/1" is tapped as "/1\r".
    if (tap_)
        tap_(text);
    line_.Send(text);
}

void TLineHost::AppendLog(const std::string &text)
{
    if (FuzzTracing())
        std::fprintf(stderr, "log      %s\n", TraceText(text).c_str());
}

void TLineHost::AppendLogLine(const std::string &text)
{
    AppendLog(text + "\r\n");
}

void TLineHost::ShowMessage(const std::string &text)
{
    AppendLog("box: " + text);
    boxes_.push_back(text);
}

std::vector<std::string> TLineHost::TakeBoxes()
{
    return std::exchange(boxes_, {});
}

void TLineTarget::Raspred()
{
    // Counted first, so a prompt still counts if the wiring throws.
    ++prompts_;
    wiring_.Prompt();
}
