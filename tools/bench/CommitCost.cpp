// SPDX-License-Identifier: MIT
#include "CommitCost.h"

#include "transfer/TrackWriter.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {
namespace {

// The median milliseconds from handing a sector over to its commit's end; -1 and error set
// when the writer failed.
double MedianCommitMs(const std::string &trackFile, int commits, std::string &error)
{
    using Clock = std::chrono::steady_clock;
    TTrackWriter writer;
    writer.OpenTrack(trackFile, TSectorMap({0, 0, 0}, commits), false);
    std::vector<double> ms;
    bool ok = writer.WaitCommitted();
    for (int i = 0; ok && i < commits; ++i) {
        const auto start = Clock::now();
        writer.StoreSector(i, std::string(TSectorMap::kSectorSize, char(i)), TSectorMap::kGood);
        ok = writer.WaitCommitted(); // at once: a wait makes the writer commit without its pause
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const TTrackWriter::TOutcome outcome = writer.Finish();
    if (!ok || !outcome.Failure.empty() || ms.empty()) {
        error = outcome.Failure.empty() ? "the track writer failed" : outcome.Failure;
        return -1;
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

TCommitCost MeasureCommits(const std::string &dir, int commits)
{
    TCommitCost cost;
    cost.commits = commits;
    SetDurableCommits(true);
    cost.syncedMedianMs = MedianCommitMs(dir + "/commit-synced.trk", commits, cost.error);
    SetDurableCommits(false);
    if (cost.error.empty())
        cost.plainMedianMs = MedianCommitMs(dir + "/commit-plain.trk", commits, cost.error);
    SetDurableCommits(true);
    return cost;
}

} // namespace bench
