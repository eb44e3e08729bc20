// SPDX-License-Identifier: MIT
#include "transfer/JobEndText.h"

#include "transfer/Counted.h"
#include "transfer/JobProgress.h"

#include <algorithm>

namespace {

const char *EndWord(TJobEnd end)
{
    switch (end) {
    case TJobEnd::Finished:
        return "Finished";
    case TJobEnd::Stopped:
        return "Stopped";
    case TJobEnd::Failed:
        break;
    }
    return "Failed";
}

// "252 sectors", the total the parts after it are of.
std::string SectorsOf(std::int64_t count)
{
    return GroupedNumber(count) + (count == 1 ? " sector" : " sectors");
}

} // namespace

std::string JobTitle(std::int32_t mode)
{
    if (mode == JobModes::kRead)
        return "Read";
    if (mode == JobModes::kWrite)
        return "Write";
    return {};
}

std::string StoppedText(std::int32_t mode)
{
    return JobTitle(mode) + " stopped";
}

std::string JobCountsText(const TJobState &job, std::int32_t mode, TJobEnd end)
{
    std::string text = std::string(EndWord(end)) + ": ";
    if (mode == JobModes::kRead) {
        // The whole range as the maps hold it, a resumed job's earlier sectors too.
        const TRangeMap &range = job.Sectors;
        return text + SectorsOf(range.Span().Sectors()) + ", " + GroupedNumber(range.Good()) + " good, "
               + GroupedNumber(range.Bad()) + " bad, " + GroupedNumber(range.Untried()) + " untried";
    }
    // The sector a failed write was on never got its "w" answered as it should.
    const std::int64_t planned = std::max<std::int64_t>(job.SectorsPlanned, 0);
    const std::int64_t done = std::clamp<std::int64_t>(job.SectorsWritten, 0, planned);
    const std::int64_t failed = end == TJobEnd::Failed && done < planned ? 1 : 0;
    const std::int64_t same = job.SkipSame ? std::clamp<std::int64_t>(job.SectorsSame, 0, done) : 0;
    text += SectorsOf(planned) + ", " + WriteCountsText(job.SkipSame, job.VerifyWrites, done - same, same, job.SectorsVerified);
    return text + ", " + GroupedNumber(failed) + " failed, " + GroupedNumber(planned - done - failed) + " untried";
}
