// The receive rules and the read and write steps on whatever the drive might send, wired the
// way the window wires them. Input: six bytes choosing the job (FuzzJobChoice.h), then chunks,
// each a length byte and that many bytes as one delivery from the port.

#include "FuzzInput.h"
#include "FuzzJobChoice.h"
#include "JobWatch.h"

#include "console/ReceiveRules.h"
#include "transfer/Dispatcher.h"
#include "transfer/JobSetup.h"
#include "transfer/JobState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

std::filesystem::path gWorkDir;
// KORVANE_FUZZ_TRACE=1 prints each step an input runs: for reading a crash input.
const bool gTrace = std::getenv("KORVANE_FUZZ_TRACE") != nullptr;

std::string TraceText(const std::string &text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            quoted += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
        }
    }
    return quoted + "\"";
}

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

void RemoveWorkDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(gWorkDir, ignored);
}

// The window's side of the receive rules, with every step checked by the watch.
class TWatchedTarget : public TReceiveTarget {
public:
    TWatchedTarget(TJobState &job, std::string &replyText, TRecordingHost &host, TJobWatch *watch)
        : job_(job), replyText_(replyText), host_(host), watch_(watch)
    {
    }

    // Whether a step raised since the last call.
    bool TakeStepThrew() { return std::exchange(stepThrew_, false); }

    int JobMode() const override { return job_.JobMode; }
    bool AwaitsDump() const override { return job_.JobMode == 1 && job_.JobStep == 4; }
    void AnswerReceived(std::string_view raw) override { job_.Answer.Feed(raw); }

    void Raspred() override
    {
        FUZZ_CHECK(job_.JobMode != 0 && watch_ != nullptr);
        host_.Forget();
        watch_->BeforeStep(job_, replyText_);
        const int stepBefore = job_.JobStep;
        try {
            ::Raspred(job_, replyText_, host_);
        } catch (const std::runtime_error &) {
            if (gTrace)
                TraceStep(stepBefore, job_, host_, "raised");
            watch_->StepThrew(job_, host_);
            stepThrew_ = true;
            throw; // like the window: the rest of this chunk's handling is abandoned
        }
        if (gTrace)
            TraceStep(stepBefore, job_, host_, "");
        watch_->AfterStep(job_, replyText_, host_);
    }

    void ShowReceived(std::string_view chunk) override
    {
        FUZZ_CHECK(job_.JobMode == 0);
        FUZZ_CHECK(!chunk.empty());
    }

private:
    TJobState &job_;
    std::string &replyText_;
    TRecordingHost &host_;
    TJobWatch *watch_;
    bool stepThrew_ = false;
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

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Track files land in the working directory: give them one of their own.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
        std::perror("korvane fuzz: work directory");
        std::abort();
    }
    gWorkDir = pattern;
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput in(data, size);
    const TFuzzJob choice = ChooseJob(in);
    std::set<std::string> files;
    {
        TJobState job;
        TRecordingHost host;
        std::string replyText;
        std::optional<TJobWatch> watch = Arm(job, choice);
        TWatchedTarget target(job, replyText, host, watch ? &*watch : nullptr);
        TReceiveRules rules;

        while (!in.Empty()) {
            const std::string_view raw = in.Take(in.Byte());
            if (watch)
                watch->ChunkArrives(raw);
            try {
                rules.Receive(raw, choice.Crlf, replyText, target);
            } catch (const std::runtime_error &) {
                FUZZ_CHECK(target.TakeStepThrew()); // only a step may raise, and the watch allowed it
            }
            if (watch)
                watch->AfterChunk(job);
            else
                FUZZ_CHECK(job.JobMode == 0);
        }
        if (watch)
            files = watch->Files();
    }
    for (const std::string &name : files)
        for (const std::string &file : {name, name + ".map"})
            std::remove(file.c_str());
    return 0;
}
