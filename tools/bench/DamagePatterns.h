// SPDX-License-Identifier: MIT
// The damaged reads' surfaces and how a job over one is scored: which of the range's sectors
// always fail (the drive's weak sectors), and, from the job's sectors in the order it read
// them, how many failed reads it spent before it held every good sector, and 90 % of them.
// The pattern is the oracle: what is good is what the drive was told, not what the job's maps say.
#pragma once

#include "SectorTimeline.h"
#include "Workload.h"

#include <string>
#include <vector>

namespace bench {

// The damaged reads' range: tracks 0..4 of head 1, 50 sectors each, on a drive of that geometry.
constexpr int kDamageSectorsPerTrack = 50, kDamageSectors = 250;

struct TDamagePattern {
    std::string name;        // as the table names it
    std::vector<int> damaged; // indexes into the range, in the job's order
    int stretches = 0;       // runs of adjacent damaged sectors
    int GoodSectors() const { return kDamageSectors - int(damaged.size()); }
    // Failed reads a job may spend: until every good sector is held, until 90 % of them are.
    int AllTarget() const { return 2 * stretches + 1; }
    int NinetyTarget() const { return stretches; }
};

// One stretch of 30; 10 single sectors scattered; track 2 dead, between good ones.
std::vector<TDamagePattern> DamagePatterns();

struct TDamageScore {
    std::string error;   // empty: the job held every good sector
    int good = 0;        // good sectors in the range
    int held = 0;        // of them, held by the job's end
    int failedAll = -1, failed90 = -1;        // failed reads before the last of every / 90 % was held
    double secondsAll = -1, seconds90 = -1;   // and when that was, from the job's start
    int failedTotal = 0;  // every failed read of the job
    int goodFailed = 0;   // failed reads of sectors the drive holds good (a fault of the line, not the surface)
};

TDamageScore ScoreDamage(const TDamagePattern &pattern, const TJobRange &range, const std::vector<TSectorEvent> &events);

} // namespace bench
