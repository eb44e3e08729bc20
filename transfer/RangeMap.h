// SPDX-License-Identifier: MIT
#pragma once
// The status of every sector of a read range, track by track, for a picture of the range: the
// job keeps one as it reads, and one is made from the sector maps in a folder. Only the tracks
// with a sector tried are held, each as a sector map; every other sector is untried.

#include "transfer/SectorMap.h"

#include <cstdint>
#include <map>
#include <string>

// Tracks FirstTrack to LastTrack of one head, each from sector 0 to EndSector but the first,
// which starts at FirstSector.
struct TRangeSpan {
    std::int32_t FirstTrack = 0, LastTrack = -1, Head = 0, FirstSector = 0, EndSector = 0;
    bool operator==(const TRangeSpan &) const = default;
    std::int64_t Tracks() const { return LastTrack >= FirstTrack ? std::int64_t{LastTrack} - FirstTrack + 1 : 0; }
    std::int32_t FirstSectorOf(std::int32_t track) const { return track == FirstTrack ? FirstSector : 0; }
    bool Holds(std::int32_t track, std::int32_t sector) const;
    std::int64_t Sectors() const;
};

// One sector's new status.
struct TSectorChange {
    std::int32_t Track = 0, Sector = 0;
    char Status = 0;
};

class TRangeMap {
public:
    TRangeMap() = default;
    explicit TRangeMap(TRangeSpan span) : span_(span) {}

    const TRangeSpan &Span() const { return span_; }
    // Untried outside the range and where nothing was set.
    char Status(std::int32_t track, std::int32_t sector) const;
    // Ignored outside the range.
    void Set(std::int32_t track, std::int32_t sector, char status);
    // Every status of a track file's map, placed by its layout, within the range.
    void Take(const TSectorMap &map);

    std::int64_t Good() const { return good_; }
    // Bad counts every failed sector: '-', '*' and '/'.
    std::int64_t Bad() const { return bad_; }
    std::int64_t Untried() const { return span_.Sectors() - good_ - bad_; }
    // Sectors of the range with that status, whatever character it is.
    std::int64_t Count(char status) const;

private:
    // Sectors [from, to) of a track, within the range.
    void SetRun(std::int32_t track, std::int64_t from, std::int64_t to, char status);

    TRangeSpan span_;
    std::map<std::int32_t, TSectorMap> tracks_; // indexed from the track's first sector in the range
    std::int64_t good_ = 0, bad_ = 0;
};

// The maps in the folder of a picked track file or map: every track of that file's head with a
// map there, from the lowest to the highest, each sector as far as the longest map reaches.
// Raises std::runtime_error, naming the file, when the pick is no track file or map of this
// program's naming, or its map cannot be read or reaches past sector 7FFFFFFF.
TRangeMap RangeMapFromFolder(const std::string &pickedPath);
