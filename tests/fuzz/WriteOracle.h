// SPDX-License-Identifier: MIT
#pragma once
// What a write job left on the simulated drive's platters, judged against the image before the
// job and the job's source, never by the program's own reading of the drive: every sector the
// job reports written holds the source's bytes (exactly, when it reports it verified); a sector
// the job did not reach, and every sector outside the range, is unchanged; no more sectors were
// left as they were for skip-same than already held their source bytes or had a write of the
// job's go out; a job that reports a
// good write wrote, and with verify on verified, every sector of the range. A drive that stores
// a sector's byte 1F wrong (Faults.h) makes that sector hold the source so changed, unseen
// unless read back.

#include "RangeSectors.h"

#include "Faults.h"
#include "Options.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

// What the job says it did, and the writes it sent.
struct TWriteReport {
    std::int32_t Written = 0, Verified = 0, Same = 0; // sectors from the range's first, in its order
    bool Verify = false, SkipSame = false;
    bool GoodWrite = false; // its box
    // Track and sector of every "w" that went out: a write whose answer was lost is sent again,
    // and skip-same may then find the sector holding its bytes already.
    std::set<std::pair<std::int32_t, std::int32_t>> WritesSent;
};

class TWriteOracle {
public:
    // faults: the drive's, for the sectors it stores wrong.
    TWriteOracle(simdrive::Geometry geometry, const simdrive::FaultPlan &faults);

    // before and after: every byte of the disk image around the job (tracks x heads x sectors of
    // 512 bytes); source: 512 bytes for each sector of the range, of which the job writes the
    // first byteCount. A broken check aborts. Returns the range's sectors that held their
    // source bytes before the job.
    std::int64_t Check(const std::string &before, const std::string &after, const TJobRange &range,
                       const std::string &source, std::int32_t byteCount, const TWriteReport &report) const;

private:
    bool OnPlatters(std::int32_t track, std::int32_t head, std::int32_t sector) const;
    std::size_t Offset(std::int32_t track, std::int32_t head, std::int32_t sector) const;

    simdrive::Geometry geometry_;
    const simdrive::FaultPlan &faults_;
};
