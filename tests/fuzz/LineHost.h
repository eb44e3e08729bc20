// SPDX-License-Identifier: MIT
#pragma once
// The program's side of the harness's line (DriveLine.h) as the job engine is to a job: what the
// job's steps send goes to the drive, the log is traced (KORVANE_FUZZ_TRACE) and the boxes are
// kept; the receive rules see the job and the prompt wiring (PromptWiring.h).

#include "DriveLine.h"
#include "PromptWiring.h"

#include "console/ReceiveRules.h"
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TLineHost : public TJobHost {
public:
    // bytesText: the Bytes field.
    TLineHost(TDriveLine &line, std::string bytesText);
    void SendCommand(const std::string &text) override;
    void SendRaw(const std::string &text) override;
    void AppendLog(const std::string &text) override;
    void AppendLogLine(const std::string &text) override;
    void ShowPosition(const std::string &, const std::string &) override {}
    std::string BytesText() override { return bytesText_; }
    void ShowMessage(const std::string &text) override;

    // The boxes shown since the last Take.
    std::vector<std::string> TakeBoxes();
    // Sees every item sent, as sent.
    void SetSendTap(std::function<void(const std::string &)> tap) { tap_ = std::move(tap); }

private:
    TDriveLine &line_;
    std::function<void(const std::string &)> tap_;
    std::string bytesText_;
    std::vector<std::string> boxes_;
};

class TLineTarget : public TReceiveTarget {
public:
    TLineTarget(TJobState &job, TPromptWiring &wiring) : job_(job), wiring_(wiring) {}
    // The prompts dispatched as answers to the job's items.
    int Prompts() const { return prompts_; }

    int JobMode() const override { return job_.JobMode; }
    bool AwaitsDump() const override { return job_.AwaitsDump(); }
    TDriveAnswer &Answer() override { return job_.Answer; }
    void Raspred() override;
    void StrayPrompt() override { wiring_.Stray(); }
    void ShowReceived(std::string_view) override {}

private:
    TJobState &job_;
    TPromptWiring &wiring_;
    int prompts_ = 0;
};
