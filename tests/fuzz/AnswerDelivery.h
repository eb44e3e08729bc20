// SPDX-License-Identifier: MIT
#pragma once
// The drive's answers handed to a running job, as the engine's port thread hands them, shared by
// the targets that run jobs against the simulated drive: until the job has ended, or waits for
// nothing the drive will send, paused (and resumed twice at most, when the run says so) or
// stopped. Stop Job, or the window closing, comes after the prompts the run names.

#include "DriveLine.h"
#include "FuzzInput.h"
#include "FuzzTrace.h"
#include "LineHost.h"
#include "PromptWiring.h"
#include "console/ReceiveRules.h"
#include "transfer/Dispatcher.h"
#include "transfer/JobState.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct TDelivery {
    TJobState &Job;
    TDriveLine &Line;
    TPromptWiring &Wiring;
    TLineTarget &Target;
    TLineHost &Host;
    TReceiveRules &Rules;
    std::string &ReplyText;
    std::uint64_t ItemBound; // a job that takes more items than this never ends
    bool &Interrupted;       // the run's interruption is spent
};

// Run: a drive target's choice of run (Interrupt, InterruptNow, InterruptAfter, ResumeAfterPause,
// CutAfterGt, Crlf); chunkSize() the size of each chunk delivered.
template <class Run, class ChunkSize>
void DeliverAnswers(const Run &choice, TDelivery d, ChunkSize chunkSize)
{
    int resumes = 0;
    while (d.Job.JobMode != 0) {
        // A job that never ends while the drive answers every item is stuck.
        FUZZ_CHECK(d.Line.Items() < d.ItemBound);
        if (choice.Interrupt && !d.Interrupted && d.Target.Prompts() >= choice.InterruptAfter) {
            d.Interrupted = true;
            if (choice.InterruptNow)
                StopJobNow(d.Job, d.Host);
            else
                d.Wiring.Stop();
            continue;
        }
        if (d.Line.Quiet()) {
            if (d.Wiring.Paused()) {
                if (!choice.ResumeAfterPause || resumes++ == 2)
                    return;
                d.Wiring.Resume();
                continue;
            }
            if (d.Wiring.Silence())
                continue;
            FuzzFail("a running job waits for an answer the drive has given", __FILE__, __LINE__);
        }
        const std::string chunk = d.Line.Take(chunkSize(), choice.CutAfterGt);
        if (FuzzTracing())
            std::fprintf(stderr, "received %s\n", TraceText(chunk).c_str());
        d.Rules.Receive(chunk, choice.Crlf, d.ReplyText, d.Target);
    }
}
