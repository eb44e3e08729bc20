// SPDX-License-Identifier: MIT
// The benchmark's own process: starts the drive and the program's phases,
// runs the reference client, checks every job's bytes, prints the table.
#pragma once

#include <string>

namespace bench {

struct TBenchOptions {
    bool quick = false;    // small sizes: a smoke run of every part
    std::string simdrive;  // korvane-simdrive to use
    std::string workdir;   // where the runs' files go; empty: a temporary directory, removed after
    bool spread = false;   // leave the processes to the scheduler instead of one CPU
    bool kernelWorkers = false; // keep the kernel's unbound workers on that CPU too (root)
    bool latencyOnly = false; // only the write job at an adapter's latency, and the figures beside it
    bool resumeOnly = false;  // only the short read resumed over a huge map and over a fresh one
    bool damageOnly = false;  // only the reads over the damage patterns
    bool pairsOnly = false;   // only the throughput rows' reference and program jobs in turns
};

// 0: every run completed and every target holds; 1: a target missed; 2: a run failed.
int RunBench(const TBenchOptions &options);

} // namespace bench
