// SPDX-License-Identifier: MIT
// What one commit of a read job's sector map costs on this machine's disk, timed through the
// track writer itself: with the syncs that make it outlive a power cut, and without them.
#pragma once

#include <string>

namespace bench {

struct TCommitCost {
    std::string error; // empty: every commit went through
    int commits = 0;   // timed each way
    double syncedMedianMs = 0, plainMedianMs = 0;
};

// Stores a sector and waits for its commit, commits times each way, in a track file in dir.
TCommitCost MeasureCommits(const std::string &dir, int commits);

} // namespace bench
