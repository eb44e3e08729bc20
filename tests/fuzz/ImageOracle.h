// SPDX-License-Identifier: MIT
#pragma once
// What read jobs left in the working directory, judged by the disk image they read: every sector
// that a track file's map holds as good ('+') must hold exactly the image's bytes of that
// sector. The map is read here the way ddrescue reads a mapfile, the track file byte by byte;
// nothing of the program's own reading of either is used.

#include "Options.h"

#include <cstdint>
#include <string>

struct TReadRange {
    std::int32_t FirstTrack = 0, LastTrack = 0, Head = 0, FirstSector = 0, EndSector = 0;
};

class TImageOracle {
public:
    // image: every byte of the disk image, tracks x heads x sectors of 512 bytes.
    TImageOracle(std::string image, simdrive::Geometry geometry);

    struct TTally {
        std::int64_t Sectors = 0; // the range's
        std::int64_t Good = 0;    // of them, the maps' good ones
    };
    // Checks the track files of the range (a broken check aborts) and counts its good sectors.
    TTally Check(const TReadRange &range) const;

private:
    void CheckTrack(const TReadRange &range, std::int32_t track, TTally &tally) const;
    std::string Sector(std::int64_t track, std::int64_t head, std::int64_t sector) const;

    std::string image_;
    simdrive::Geometry geometry_;
};
