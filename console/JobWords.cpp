// SPDX-License-Identifier: MIT
#include "console/JobWords.h"

#include "transfer/CommandScript.h"
#include "transfer/JobProgress.h"
#include "transfer/JobSteps.h"

TJobWords JobWordsOf(const TJobView &job, std::int64_t elapsedMs, std::int64_t noticeMs)
{
    TJobWords words;
    if (job.JobMode == JobModes::kScript) {
        words.Progress = ScriptProgressText(job.ScriptAt, job.ScriptCount);
        return words;
    }
    const bool write = job.JobMode == JobModes::kWrite;
    const std::int64_t done = std::int64_t{job.SectorsPlanned} - job.SectorsLeft;
    // A read's later pass goes over a few sectors at its own pace, often much slower than the
    // first: its time left comes from itself alone.
    const std::string pass = write ? std::string() : ReadPassName(job.Phase, job.RetryPass, job.RetryPasses);
    words.PassMs = pass.empty() || job.MsInPass < 0 ? elapsedMs : job.MsInPass;
    words.Progress = JobProgressText(write, done, job.SectorsPlanned, words.PassMs, pass);
    if (write && (job.SkipSame || job.VerifyWrites))
        words.Counts = WriteCountsText(job.SkipSame, job.VerifyWrites, std::int64_t{job.SectorsWritten} - job.SectorsSame,
                                       job.SectorsSame, job.SectorsVerified);
    if (job.MsSinceGood >= noticeMs)
        words.NoGood = NoGoodSectorText(job.MsSinceGood);
    return words;
}
