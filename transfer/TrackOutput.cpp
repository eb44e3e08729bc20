// SPDX-License-Identifier: MIT
#include "transfer/TrackOutput.h"

#include "transfer/JobFiles.h"
#include "transfer/JobSetup.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

void OpenTrackOutput(TJobState &job)
{
    OpenTrackOutput(job, job.CurSector);
}

void OpenTrackOutput(TJobState &job, std::int32_t firstSector)
{
    std::string name = TrackFileName(job.HeadNo, job.CurTrack);
    // The hold is taken on the writer's thread, before it touches the track's files: a lock file
    // is written and synced, and the job's next command need not wait for the disk. The job
    // keeps the hold until it ends; one refused fails the writer, and the job stops at its next
    // prompt (at Start, before anything goes out).
    std::function<void()> hold;
    if (job.HoldTrackFile && !job.TrackHolds.count(name)) {
        auto held = std::make_shared<std::shared_ptr<void>>();
        job.TrackHolds.emplace(name, held);
        hold = [held, take = job.HoldTrackFile, name] { *held = take(name); };
    }
    const TMapLayout layout{job.CurTrack, job.HeadNo, firstSector};
    const std::int64_t sectors = std::max<std::int64_t>(0, std::int64_t{job.EndSector} - firstSector + 1);

    const auto resumed = job.ResumeMaps.find(job.CurTrack);
    if (resumed != job.ResumeMaps.end()) {
        // A look at the folder once per resumed track: a file gone since Start asked leaves
        // nothing its map could describe, and the whole track is read again.
        std::error_code ignored;
        const bool usable = resumed->second.Layout() == layout && std::filesystem::exists(name, ignored);
        TSectorMap map = std::move(resumed->second);
        job.ResumeMaps.erase(resumed);
        if (usable) {
            map.Extend(sectors);
            job.TrackMap = map;
            job.TrackWriter.OpenTrack(std::move(name), std::move(map), true, std::move(hold));
            return;
        }
    }
    job.TrackMap = TSectorMap(layout, sectors);
    job.TrackWriter.OpenTrack(std::move(name), job.TrackMap, false, std::move(hold));
}

void StoreSector(TJobState &job, std::int32_t sector, std::string bytes, char status)
{
    job.TrackWriter.StoreSector(std::int64_t{sector} - job.TrackMap.Layout().FirstSector, std::move(bytes), status);
}

void AwaitSectorStored(TJobState &job)
{
    if (!job.TrackWriter.WaitSectorStored())
        throw std::runtime_error(job.TrackWriter.Failure());
}

void AwaitTrackOutput(TJobState &job)
{
    if (!job.TrackWriter.WaitCommitted())
        throw std::runtime_error(job.TrackWriter.Failure());
}

void CheckTrackOutput(const TJobState &job)
{
    if (job.TrackWriter.Failed())
        throw std::runtime_error(job.TrackWriter.Failure());
}

std::string CloseTrackOutput(TJobState &job)
{
    TTrackWriter::TOutcome outcome = job.TrackWriter.Finish();
    // An ended job's files are final: another job may have them now.
    if (job.JobMode == JobModes::kIdle)
        job.TrackHolds.clear();
    job.SectorsStored = Wrap(std::int64_t{job.SectorsStored} - outcome.Lost);
    return std::move(outcome.Failure);
}

std::string ReadJobFailure(const TJobState &job, const std::string &cause)
{
    return cause + "; the read job stopped with " + std::to_string(job.SectorsStored) + " sectors stored";
}

void MoveToSectorToRead(TJobState &job)
{
    while (job.SectorsLeft != 0) {
        const std::int64_t first = job.TrackMap.Layout().FirstSector;
        const std::int64_t next = first + job.TrackMap.NextNotGood(std::int64_t{job.CurSector} - first);
        if (next <= job.EndSector) {
            job.CurSector = static_cast<std::int32_t>(next);
            return;
        }
        // The writer closes the track before it opens the next one.
        job.CurTrack = Wrap(std::int64_t{job.CurTrack} + 1);
        job.CurSector = 0;
        InitSaveTrack(job);
    }
}
