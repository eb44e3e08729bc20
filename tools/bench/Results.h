// SPDX-License-Identifier: MIT
// The figures of one benchmark run, and the table they make.
#pragma once

#include "CommitCost.h"
#include "DamagePatterns.h"
#include "Turnaround.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct TJobRun {
    std::string error; // empty: the job ran and moved exactly the right bytes
    int sectors = 0;
    double seconds = 0;
    double cpuSeconds = 0; // the program's whole process (every thread), or the reference client
    TTurnaround turnaround;
    std::int64_t rssStart = 0, rssPeak = 0; // program runs only
    double probeNs = 0;                     // CpuProbeNs() just before the job
    int latencyMs = 0;                      // how long the drive held each answer
    std::uint64_t lineBytes = 0;            // reference runs only: bytes on the line, both ways
    std::string window;    // "idle" or "busy": seconds run to the drive's receipt of the last "w"
    double boxSeconds = 0; // those runs only: when the final box was shown
    std::int64_t jobBytes = 0;     // those runs only: what the drive received during the job
    double blockedSeconds = 0;     // busy window: the GUI thread's blocks within the job
    std::int64_t blockedBytes = 0; // busy window: what the drive received during them
    bool noSyncs = false;          // the map's commits without their syncs
    int skipAfter = 0;             // damaged reads: skip-ahead after that many bad in a row, 0 off
    std::string box;               // damaged reads: the final box
    bool verify = false, skipSame = false; // writes of a mostly matching source: Write Options
    int same = 0;                          // and how many of their sectors the drive holds already
    bool resumed = false;          // a read resuming existing track files
    std::int64_t mapBlocks = 0;    // resumes: blocks its track file's map goes on with beyond the range
    double SectorsPerSecond() const { return seconds > 0 ? sectors / seconds : 0; }
    double UsPerSector() const { return sectors > 0 ? seconds * 1e6 / sectors : 0; }
    double CpuUsPerSector() const { return sectors > 0 ? cpuSeconds * 1e6 / sectors : 0; }
    double GrowthMiB() const { return double(rssPeak - rssStart) / (1024.0 * 1024.0); }
};

// A program job and the reference's of the same size run right before it: their ratio
// compares two jobs the machine ran at nearly the same speed.
struct TPair {
    TJobRun reference, program;
    double Ratio() const
    {
        return reference.SectorsPerSecond() > 0 ? program.SectorsPerSecond() / reference.SectorsPerSecond() : 0;
    }
};

// A read over one damage pattern, with the program's skip-ahead and as a plain pass.
struct TDamageRow {
    TDamagePattern pattern;
    int failedReadMs = 0;
    TJobRun skip, plain;          // the jobs: error, box, seconds to the box, CPU
    TDamageScore skipScore, plainScore; // what the jobs' logs say they held, and when
};

struct TIdleRun {
    std::string error;
    std::int64_t bytes = 0;
    double seconds = 0;
    std::int64_t rssStart = 0, rssPeak = 0, rssEnd = 0;
    double PeakPerByte() const { return bytes > 0 ? double(rssPeak - rssStart) / double(bytes) : 0; }
    double EndPerByte() const { return bytes > 0 ? double(rssEnd - rssStart) / double(bytes) : 0; }
};

struct TLogPoint {
    int lines = 0;
    double callUs = 0;  // median time of the AppendLog call alone
    double totalUs = 0; // mean time of the call and the event loop's turn after it
    double receivedCallUs = 0, receivedTotalUs = 0; // the same for ShowReceived
};

struct TResults {
    bool quick = false;       // small sizes: figures only, no targets
    bool latencyOnly = false; // only the latency rows and what they are set beside
    bool resumeOnly = false;  // only the resume row
    bool damageOnly = false;  // only the damage rows, judged unless quick
    bool pairsOnly = false;   // only the paired throughput rows, judged unless quick
    int cpu = -1;                    // the one CPU everything ran on, -1: spread
    bool kernelWorkersPinned = false; // the kernel's unbound workers were kept on it too
    double seconds = 0;      // the whole run
    double otherCpu = 0;     // CPU seconds the machine was busy with other work meanwhile
    double stolenCpu = 0;    // CPU seconds the host took from this machine meanwhile
    std::vector<TJobRun> programRead, programWrite; // 1, 4 and 16 times the base size
    TJobRun referenceRead;  // the size of the largest read: the first pair's
    TJobRun referenceWrite; // the size of the middle write: the first pair's
    std::vector<TPair> readPairs, writePairs; // the throughput rows' turns, the reference first in each
    std::vector<TJobRun> latencyWrite; // program write jobs at kLatenciesMs
    TJobRun idleWindowWrite, busyWindowWrite; // one size, the GUI thread free and blocked 2 s in 3
    TJobRun readNoSyncs;      // the largest read again, its map commits without their syncs
    TCommitCost commit;       // one map commit, with its syncs and without
    std::vector<TDamageRow> damaged; // reads over each damage pattern
    TJobRun matchingPlain, matchingSkip, matchingVerify; // a mostly matching write, at 1 ms latency
    TJobRun resumeFresh, resumeHuge; // a short read resumed, its track's map fresh and a huge one
    TIdleRun idle;
    std::string logError;
    std::vector<TLogPoint> log;
};

// The USB adapter's latency timers the benchmark writes at: the Linux driver's default since
// it stopped forcing low latency, and the lowest, which low latency gives.
constexpr int kLatenciesMs[] = {16, 1};
// The damaged reads' skip-ahead: after one bad sector.
constexpr int kDamagedSkipAfter = 1;
// The throughput rows' reference and program jobs, in turns.
constexpr int kThroughputPairs = 3;
// The throughput rows' guards, by the median pair: the program against the bare client.
constexpr double kReadGuard = 0.75, kWriteGuard = 0.9;
// The resumed read's range: the last 32 sectors of track 0.
constexpr int kResumeSectors = 32;

// Prints the table; returns 0 when every target holds, 1 when one is missed, 2 when a run failed.
int PrintResults(const TResults &results);

} // namespace bench
