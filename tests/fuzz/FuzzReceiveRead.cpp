// SPDX-License-Identifier: MIT
// The receive rules, the read and write steps and the engine's handling of stray prompts and step
// backs (PromptWiring.h) on whatever the drive might send, each step checked by the job watch.
// Input: six bytes choosing the job (FuzzJobChoice.h), then chunks, each a length byte and that
// many bytes as one delivery from the port; a length of 0 is the drive falling silent (the
// engine's silence timer runs out).

#include "FuzzInput.h"
#include "FuzzJobChoice.h"
#include "FuzzTrace.h"
#include "JobWatch.h"
#include "PromptWiring.h"
#include "WorkDir.h"

#include "console/ReceiveRules.h"
#include "transfer/Dispatcher.h"
#include "transfer/JobSetup.h"
#include "transfer/JobState.h"
#include "transfer/TrackWriter.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

void TraceStep(int stepBefore, const TJobState &job, const TRecordingHost &host, const char *outcome)
{
    std::string line = "step " + std::to_string(stepBefore) + " -> " + std::to_string(job.JobStep) + " mode "
                       + std::to_string(job.JobMode) + " left " + std::to_string(job.SectorsLeft) + " " + outcome;
    for (const TSent &sent : host.Sent)
        line += (sent.Raw ? " raw " : " cmd ") + TraceText(sent.Text);
    for (const std::string &text : host.Log)
        line += " log " + TraceText(text);
    for (const std::string &text : host.Messages)
        line += " box " + TraceText(text);
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The job's step for one prompt, checked by the watch before and after.
void WatchedStep(TJobState &job, std::string &replyText, TRecordingHost &host, TJobWatch &watch)
{
    host.Forget();
    watch.BeforeStep(job, replyText);
    const int stepBefore = job.JobStep;
    try {
        ::Raspred(job, replyText, host);
    } catch (const std::runtime_error &) {
        if (FuzzTracing())
            TraceStep(stepBefore, job, host, "raised");
        watch.StepThrew(job, host);
        return; // the engine shows the box; the job has ended
    }
    if (FuzzTracing())
        TraceStep(stepBefore, job, host, "");
    watch.AfterStep(job, replyText, host);
}

// The engine's side of the receive rules; every prompt is shown to the watch first.
class TWatchedTarget : public TReceiveTarget {
public:
    TWatchedTarget(TJobState &job, TPromptWiring *wiring, TJobWatch *watch)
        : job_(job), wiring_(wiring), watch_(watch)
    {
    }

    int JobMode() const override { return job_.JobMode; }
    bool AwaitsDump() const override { return job_.AwaitsDump(); }
    TDriveAnswer &Answer() override { return job_.Answer; }

    void Raspred() override
    {
        FUZZ_CHECK(job_.JobMode != 0 && watch_ != nullptr);
        watch_->PromptArrives(TAnswerModel::TEvent::Prompt);
        wiring_->Prompt();
    }

    void StrayPrompt() override
    {
        FUZZ_CHECK(job_.JobMode != 0 && watch_ != nullptr);
        watch_->PromptArrives(TAnswerModel::TEvent::Stray);
        wiring_->Stray();
    }

    void ShowReceived(std::string_view chunk) override
    {
        FUZZ_CHECK(job_.JobMode == 0);
        FUZZ_CHECK(!chunk.empty());
    }

private:
    TJobState &job_;
    TPromptWiring *wiring_;
    TJobWatch *watch_;
};

// Arms the chosen job; nullopt (and an untouched job) when set-up refuses it.
std::optional<TJobWatch> Arm(TJobState &job, const TFuzzJob &choice)
{
    TJobPlan plan;
    try {
        plan = choice.Write ? PlanWrite(choice.Fields) : PlanRead(choice.Fields);
    } catch (const ESetupError &) {
        FUZZ_CHECK(job.JobMode == 0 && job.JobStep == 0 && job.SectorsLeft == 0);
        return std::nullopt;
    }
    FUZZ_CHECK(plan.SectorsLeft > 0 && plan.TrackCount > 0);

    if (choice.Write) {
        std::string source = MakeSource(choice, plan);
        if (static_cast<std::int64_t>(source.size()) < SourceBytesNeeded(plan)) {
            if (choice.ShortSource) {
                // Set-up would refuse this source; arm the job anyway to reach the step's own guard.
                bool refused = false;
                try {
                    CheckSourceData(plan, source.size());
                } catch (const ESetupError &) {
                    refused = true;
                }
                FUZZ_CHECK(refused);
            }
        } else {
            CheckSourceData(plan, source.size());
        }
        StartWrite(job, plan, std::move(source));
    } else {
        StartRead(job, plan);
    }
    return TJobWatch(job, plan);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    EnterOwnWorkDir(*argc, *argv);
    SetDurableCommits(false); // whether the files would outlive a power cut is not asked here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput in(data, size);
    const TFuzzJob choice = ChooseJob(in);
    {
        TJobState job;
        TRecordingHost host;
        std::string replyText;
        std::optional<TJobWatch> watch = Arm(job, choice);
        std::optional<TPromptWiring> wiring;
        if (watch) {
            wiring.emplace(job, replyText, host, [&] { WatchedStep(job, replyText, host, *watch); }, &*watch);
            wiring->Arm();
        }
        TWatchedTarget target(job, wiring ? &*wiring : nullptr, watch ? &*watch : nullptr);
        TReceiveRules rules;

        while (!in.Empty()) {
            const std::uint8_t length = in.Byte();
            if (length == 0) {
                if (wiring)
                    wiring->Silence();
            } else {
                const std::string_view raw = in.Take(length);
                if (watch)
                    watch->ChunkArrives(raw);
                rules.Receive(raw, choice.Crlf, replyText, target);
            }
            if (watch)
                watch->AfterChunk(job);
            else
                FUZZ_CHECK(job.JobMode == 0);
        }
    }
    EmptyWorkDir();
    return 0;
}
