// SPDX-License-Identifier: MIT
#include "DamagePatterns.h"

#include <algorithm>
#include <set>

namespace bench {

// Builds the surfaces for the damaged reads and scores a job's sector events against one of them.
// Scoring first splits the range's (track, sector) pairs into damaged and good by their index in
// the pattern. It then walks the events once, in order, counting failures and noting the count and
// time at which 90 % and then all of the good sectors are held. An event that contradicts the
// pattern or the range ends the walk with an error.
std::vector<TDamagePattern> DamagePatterns()
{
    std::vector<TDamagePattern> patterns;
    TDamagePattern stretch {"stretch of 30", {}, 1};
    for (int k = 60; k < 90; ++k) // track 1, sectors 10..39
        stretch.damaged.push_back(k);
    patterns.push_back(stretch);
    TDamagePattern scattered {"10 scattered", {}, 10};
    // Indexes 12, 37, 62 and so on to 237: two to a track and none adjacent, so each counts as a
    // stretch of its own.
    for (int i = 0; i < 10; ++i)
        scattered.damaged.push_back(12 + 25 * i);
    patterns.push_back(scattered);
    TDamagePattern dead {"dead track", {}, 1};
    for (int k = 2 * kDamageSectorsPerTrack; k < 3 * kDamageSectorsPerTrack; ++k) // track 2 whole
        dead.damaged.push_back(k);
    patterns.push_back(dead);
    return patterns;
}

TDamageScore ScoreDamage(const TDamagePattern &pattern, const TJobRange &range, const std::vector<TSectorEvent> &events)
{
    TDamageScore score;
    score.good = pattern.GoodSectors();
    // Rounded up: 220 good sectors give 1989 / 10 = 198, 240 give 216.
    const int ninety = (score.good * 9 + 9) / 10;
    std::set<std::pair<int, int>> damaged, good, held;
    for (int k = 0; k < range.sectors; ++k) {
        int track = 0, sector = 0;
        range.At(k, track, sector);
        (std::find(pattern.damaged.begin(), pattern.damaged.end(), k) != pattern.damaged.end() ? damaged : good)
            .emplace(track, sector);
    }
    for (const TSectorEvent &e : events) {
        const std::pair<int, int> at {e.track, e.sector};
        if (e.head != kHead || (!damaged.count(at) && !good.count(at))) {
            score.error = "the job read track " + std::to_string(e.track) + " head " + std::to_string(e.head)
                          + " sector " + std::to_string(e.sector) + ", outside its range";
            return score;
        }
        if (!e.ok) {
            ++score.failedTotal;
            score.goodFailed += good.count(at) ? 1 : 0;
            continue;
        }
        if (damaged.count(at)) {
            score.error = "a damaged sector (track " + std::to_string(e.track) + ", sector " + std::to_string(e.sector)
                          + ") read Ok: the drive's weak sectors are not the pattern";
            return score;
        }
        // A good sector read Ok again is skipped; otherwise a repeat arriving while the count
        // stands at a threshold would overwrite its figures with later ones.
        if (!held.insert(at).second)
            continue;
        if (int(held.size()) == ninety) {
            score.failed90 = score.failedTotal;
            score.seconds90 = e.seconds;
        }
        if (int(held.size()) == score.good) {
            score.failedAll = score.failedTotal;
            score.secondsAll = e.seconds;
        }
    }
    score.held = int(held.size());
    // The counts stay filled in beside this error, while failedAll and secondsAll are still -1.
    if (score.held < score.good)
        score.error = "the job ended holding " + std::to_string(score.held) + " of " + std::to_string(score.good)
                      + " good sectors (its log's Ok lines)";
    return score;
}

} // namespace bench
