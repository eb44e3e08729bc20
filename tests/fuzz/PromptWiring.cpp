// SPDX-License-Identifier: MIT
#include "PromptWiring.h"

#include "FuzzTrace.h"

#include <utility>

TPromptWiring::TPromptWiring(TJobState &job, std::string &replyText, TJobHost &host, std::function<void()> step,
                             TObserver *observer)
    : job_(job), replyText_(replyText), host_(host), step_(std::move(step)), observer_(observer)
{
}

void TPromptWiring::Expected(const std::string &echo, bool probe)
{
    if (observer_)
        observer_->Expected(echo, probe);
}

void TPromptWiring::Arm()
{
    paused_ = false;
    resumeStage_ = 0;
    job_.OutOfStep = false; // a job that ended out of step leaves nothing to the next one
    job_.StepBacks = 0;
    job_.Answer.Check();
    job_.Answer.Expect("/2", true); // the drive's answer tells whether it echoes
    Expected("/2", true);
    host_.SendCommand("/2");
}

void TPromptWiring::Prompt()
{
    if (paused_)
        return; // an answer from before the line was lost, or from a drive not yet woken
    job_.Answer.TakeNoEcho();
    if (resumeStage_ == 1) {
        resumeStage_ = 2;
        job_.Answer.Expect("/2");
        Expected("/2");
        host_.SendCommand("/2");
        return;
    }
    resumeStage_ = 0;
    if (job_.OutOfStep)
        return StepBackNow("Back in step", job_.Answer.Foreign(), false);
    step_();
}

// A script, and a drive being woken, wait for their own answer.
void TPromptWiring::Stray()
{
    if (paused_ || resumeStage_ != 0 || (job_.JobMode != 1 && job_.JobMode != 2))
        return;
    const std::string line = job_.Answer.Foreign();
    if (HeardWrong(job_, line))
        return StepBackNow(HeardWrongText(job_, line), line, true);
    const std::string note = NoteOutOfStep(job_, line);
    if (FuzzTracing() && !note.empty())
        std::fprintf(stderr, "wiring   %s\n", note.c_str());
}

bool TPromptWiring::Silence()
{
    if (job_.JobMode == 0 || paused_ || !job_.OutOfStep || resumeStage_ != 0)
        return false;
    StepBackNow("The drive has not answered " + QuotedLine(job_.Answer.Command()), job_.Answer.Foreign(), false);
    return true;
}

void TPromptWiring::Resume()
{
    if (job_.JobMode == 0 || !paused_)
        return;
    paused_ = false;
    RewindToSectorStart(job_, replyText_);
    Expected({});
    Wake();
}

void TPromptWiring::Stop()
{
    if (job_.JobMode == 0)
        return;
    if (paused_ || resumeStage_ != 0)
        return StopJobNow(job_, host_);
    RequestStop(job_, host_);
}

void TPromptWiring::StepBackNow(const std::string &why, const std::string &drivesLine, bool heardWrong)
{
    const TStepBack back = StepBack(job_, replyText_, why, drivesLine, heardWrong);
    Expected({}); // the rewind forgot the answer
    if (FuzzTracing())
        std::fprintf(stderr, "wiring   %s\n", back.Text.c_str());
    if (observer_)
        observer_->SteppedBack(back, heardWrong);
    switch (back.What) {
    case TStepBack::TWhat::Again:
        Wake();
        break;
    case TStepBack::TWhat::Pause:
        paused_ = true;
        resumeStage_ = 0;
        break;
    case TStepBack::TWhat::Stop:
        break;
    }
}

// Ctrl-Z, then the level command; the prompt after them runs the job's next step.
void TPromptWiring::Wake()
{
    resumeStage_ = 1;
    job_.Answer.Expect({});
    Expected({});
    host_.SendRaw("\x1A");
}
