// SPDX-License-Identifier: MIT
#pragma once
// A job's range as the fields give it, and its sectors in the order a job takes them: the first
// track's from the start sector, every later track's from 0, each to the end sector.

#include <cstdint>
#include <vector>

struct TJobRange {
    std::int32_t FirstTrack = 0, LastTrack = 0, Head = 0, FirstSector = 0, EndSector = 0;
};

struct TRangeSector {
    std::int32_t Track = 0, Sector = 0;
};

inline std::vector<TRangeSector> RangeSectors(const TJobRange &range)
{
    std::vector<TRangeSector> sectors;
    for (std::int32_t track = range.FirstTrack; track <= range.LastTrack; ++track)
        for (std::int32_t sector = track == range.FirstTrack ? range.FirstSector : 0; sector <= range.EndSector; ++sector)
            sectors.push_back({track, sector});
    return sectors;
}
