// SPDX-License-Identifier: MIT
#include "transfer/JobStart.h"

#include "transfer/FileSync.h"
#include "transfer/JobFiles.h"
#include "transfer/JobProgress.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

TJobPlan PlanReadJob(const TJobFields &fields, const TReadOptions &options)
{
    TJobPlan plan = PlanRead(fields);
    // PlanRead leaves both options at 0, so without these lines a job would neither retry nor jump
    // ahead.
    plan.RetryPasses = options.RetryPasses;
    plan.SkipAfter = options.SkipAfter;
    return plan;
}

TJobPlan PlanWriteJob(const TJobFields &fields, const TWriteOptions &options)
{
    TJobPlan plan = PlanWrite(fields);
    plan.VerifyWrites = options.Verify;
    plan.SkipSame = options.SkipSame;
    // With both options off BufferCmd stays empty, as such a write reads no sector back.
    if (plan.VerifyWrites || plan.SkipSame)
        plan.BufferCmd = BufferDisplayCommand(fields);
    return plan;
}

TJobStart ReadJobStart(const TJobPlan &plan, TTrackSurvey survey, TExistingFiles choice)
{
    // With no existing file the choice does not matter, even Cancel. The plan is captured by copy,
    // so the set-up can run after the caller's plan is gone.
    if (!survey.Any() || choice == TExistingFiles::Overwrite)
        return [plan](TJobState &job) { StartRead(job, plan); };
    // An empty function: the caller has to test for it, since calling it would throw
    // std::bad_function_call.
    if (choice != TExistingFiles::Resume || !survey.CanResume())
        return {};
    // Shared: the set-up is copied about before it runs, and the maps it takes may be large.
    auto kept = std::make_shared<TTrackSurvey>(std::move(survey));
    // Good for one run: copies of this function share the one survey, and the first run moves its
    // maps out.
    return [plan, kept](TJobState &job) { StartResume(job, plan, std::move(*kept)); };
}

void CheckRoomForTrackFiles(const TJobPlan &plan, const TTrackSurvey &survey, const std::string &folder)
{
    namespace fs = std::filesystem;
    const std::int64_t sectors = RangeOf(plan).Sectors();
    // Counts only what the disk must still give: a range of 5,120,000 bytes whose existing files
    // hold 2,000,000 needs 3,120,000 more.
    std::int64_t needed = sectors * TSectorMap::kSectorSize;
    std::error_code error;
    for (const TExistingTrack &file : survey.Files) {
        // A file whose size cannot be read takes nothing off, so the need is then stated too high
        // rather than too low.
        const auto size = fs::file_size(PathOf(folder) / file.FileName, error);
        if (!error)
            needed -= static_cast<std::int64_t>(size);
    }
    const fs::space_info space = fs::space(PathOf(folder), error);
    // When the free space cannot be found out, the read is let through. The cap keeps a huge
    // unsigned figure from turning negative in the cast, and a negative need, from files larger
    // than the range, passes too.
    if (error || needed <= static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, INT64_MAX)))
        return;
    throw ESetupError("The range needs " + GroupedNumber(needed) + " bytes of track files ("
                      + GroupedNumber(sectors) + " sectors), more than the " + GroupedNumber(static_cast<std::int64_t>(space.available))
                      + " bytes free on the folder's disk");
}

void CheckTrackFilesWritable(const TTrackSurvey &survey, const std::string &folder)
{
    for (const TExistingTrack &file : survey.Files) {
        const std::string name = PathText(PathOf(folder) / file.FileName);
        std::error_code error;
        // Opening is the test itself; nothing is written through the descriptor.
        const int opened = OpenFileForWriting(name, TOpenFor::Existing, error);
        if (opened < 0)
            throw ESetupError("The track file " + file.FileName + " cannot be written: " + error.message());
        // Closed before the next file is tried, so a range of many tracks holds one descriptor at
        // a time.
        CloseFile(opened);
    }
}

void CheckTrackFilesBeforeRead(const TJobPlan &plan, const TTrackSurvey &survey, const std::string &folder)
{
    // Goes first, so a file that cannot be written is reported even when the disk is also too
    // full.
    CheckTrackFilesWritable(survey, folder);
    CheckRoomForTrackFiles(plan, survey, folder);
}

TJobStart WriteJobStart(const TJobPlan &plan, std::string sourceData)
{
    // The lambda is not mutable, so its data is const and each run hands StartWrite a copy; the
    // set-up keeps its own bytes and can run again.
    return [plan, data = std::move(sourceData)](TJobState &job) { StartWrite(job, plan, data); };
}
