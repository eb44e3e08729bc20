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
    words.Progress = JobProgressText(write, done, job.SectorsPlanned, elapsedMs);
    if (write && (job.SkipSame || job.VerifyWrites))
        words.Counts = WriteCountsText(job.SkipSame, job.VerifyWrites, std::int64_t{job.SectorsWritten} - job.SectorsSame,
                                       job.SectorsSame, job.SectorsVerified);
    if (job.MsSinceGood >= noticeMs)
        words.NoGood = NoGoodSectorText(job.MsSinceGood);
    return words;
}
