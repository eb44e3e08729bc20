// SPDX-License-Identifier: MIT
#pragma once
// What the sector maps of a folder hold, map by map and in all, in the kinds GNU ddrescue's
// mapfiles name: rescued, non-tried, non-trimmed, non-scraped and bad-sector.

#include <cstdint>
#include <string>
#include <vector>

// Sectors of one status and the runs ("areas") they lie in.
struct TStatusCount {
    std::int64_t Sectors = 0, Areas = 0;
    TStatusCount &operator+=(const TStatusCount &other);
};

struct TStatusCounts {
    // In ddrescuelog's order: '?', '+', '*', '/', '-'.
    TStatusCount Untried, Good, NonTrimmed, NonScraped, Bad;
    std::int64_t Sectors() const;
    TStatusCounts &operator+=(const TStatusCounts &other);
};

struct TMapStatus {
    std::string MapName, TrackFileName;
    std::int32_t Track = 0, Head = 0, FirstSector = 0;
    TStatusCounts Counts;
    // Sectors the map holds as good that its track file does not reach (all of them when the
    // track file is missing): their bytes are not there, so they count as untried, as a
    // resumed read takes them.
    std::int64_t GoodWithoutBytes = 0;
    bool TrackFileMissing = false;
};

struct TFolderStatus {
    std::vector<TMapStatus> Maps; // by head, then track
    TStatusCounts Total;
};

// Every "HH_TTTT.trk.map" in the folder. Raises std::runtime_error naming the map and the
// reason when one cannot be read or parsed, or when the folder cannot be listed.
TFolderStatus ReadFolderStatus(const std::string &folder);
