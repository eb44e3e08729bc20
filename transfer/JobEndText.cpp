// SPDX-License-Identifier: MIT
#include "transfer/JobEndText.h"

#include "transfer/Counted.h"
#include "transfer/JobProgress.h"
#include "transfer/TrackSurvey.h"

#include <algorithm>
#include <exception>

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
        // The whole range as the maps on disk hold it, final by now, a resumed job's earlier
        // sectors too: a sector read well whose bytes never reached its file is not counted
        // good. A folder that cannot be looked at leaves the job's own picture.
        const TRangeSpan &span = job.Sectors.Span();
        std::int64_t good = job.Sectors.Good(), bad = job.Sectors.Bad();
        try {
            const TTrackSurvey survey = SurveyTrackFiles(span);
            good = survey.Good;
            bad = survey.Bad;
        } catch (const std::exception &) {
        }
        return text + SectorsOf(span.Sectors()) + ", " + GroupedNumber(good) + " good, " + GroupedNumber(bad)
               + " bad, " + GroupedNumber(std::max<std::int64_t>(span.Sectors() - good - bad, 0)) + " untried";
    }
    // The sector a failed write was on never got its "w" answered as it should.
    const std::int64_t planned = std::max<std::int64_t>(job.SectorsPlanned, 0);
    const std::int64_t done = std::clamp<std::int64_t>(job.SectorsWritten, 0, planned);
    const std::int64_t failed = end == TJobEnd::Failed && done < planned ? 1 : 0;
    const std::int64_t same = job.SkipSame ? std::clamp<std::int64_t>(job.SectorsSame, 0, done) : 0;
    text += SectorsOf(planned) + ", " + WriteCountsText(job.SkipSame, job.VerifyWrites, done - same, same, job.SectorsVerified);
    return text + ", " + GroupedNumber(failed) + " failed, " + GroupedNumber(planned - done - failed) + " untried";
}
