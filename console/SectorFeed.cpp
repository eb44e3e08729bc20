// SPDX-License-Identifier: MIT
#include "console/SectorFeed.h"

#include <utility>

// Numbers the read jobs and queues sector changes between looks. Take hands out the whole map
// first, then just the queue, until a new job or StopWatching makes it start over.
void TSectorFeed::Changed(std::int32_t track, std::int32_t sector, char status)
{
    if (watching_)
        changes_.push_back({track, sector, status});
}

void TSectorFeed::ReadJobArmed()
{
    ++readJobs_;
    changes_.clear();
}

TSectorUpdate TSectorFeed::Take(std::uint64_t knownJob, const TJobState &job)
{
    TSectorUpdate update;
    update.Job = readJobs_;
    // A caller that knows job 1 when readJobs_ is 2 gets the whole map.
    if (!watching_ || knownJob != readJobs_) {
        watching_ = true;
        update.Whole = true;
        update.Map = job.Sectors;
        changes_.clear();
    } else {
        // The exchange leaves the queue empty, so a change is handed out once.
        update.Changes = std::exchange(changes_, {});
    }
    update.Running = job.JobMode == JobModes::kRead;
    if (update.Running) {
        update.CurTrack = job.CurTrack;
        update.CurSector = job.JobStep >= ReadSteps::kDisplay ? job.LastRead : job.CurSector;
    }
    return update;
}

void TSectorFeed::StopWatching()
{
    watching_ = false;
    changes_.clear();
}
