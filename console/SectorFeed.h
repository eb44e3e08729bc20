// SPDX-License-Identifier: MIT
#pragma once
// What a picture of the read job's range is fed: the whole range when it starts watching or a
// new read job is armed, then only the sectors that changed. The engine owns one and calls it
// under its lock; changes are kept only while a picture watches.

#include "transfer/JobState.h"
#include "transfer/RangeMap.h"

#include <cstdint>
#include <vector>

// What a picture of the read job's range needs since it last looked.
struct TSectorUpdate {
    std::uint64_t Job = 0; // the read job it shows: 0 before the first
    bool Whole = false;    // Map is the whole picture; otherwise Changes are what changed since
    TRangeMap Map;
    std::vector<TSectorChange> Changes;
    bool Running = false;
    std::int32_t CurTrack = 0, CurSector = -1; // the sector being read while Running
};

class TSectorFeed {
public:
    // A sector's new status, kept while a picture watches.
    void Changed(std::int32_t track, std::int32_t sector, char status);
    // A read job was armed: a picture showing the one before takes the whole range again.
    void ReadJobArmed();
    // The whole range when knownJob is not the latest read job or nothing watched, else what
    // changed since the last call; from this call on the changes are kept.
    TSectorUpdate Take(std::uint64_t knownJob, const TJobState &job);
    void StopWatching();

private:
    bool watching_ = false;
    std::uint64_t readJobs_ = 0; // read jobs armed so far
    std::vector<TSectorChange> changes_;
};
