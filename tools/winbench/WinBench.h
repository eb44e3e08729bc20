// SPDX-License-Identifier: MIT
// The Windows row of the benchmark: the Windows build's write job against a bare Win32 client
// of the same job, both under the same Wine, against the Linux simulated drive on the same COM
// port, a fresh drive and disk image for each job.
#pragma once

#include "Turnaround.h"

#include <cstddef>
#include <string>

namespace winbench {

struct TOptions {
    bool quick = false;   // small sizes, judges nothing
    int sectors = 0;      // 0: the size of the run (full or quick)
    std::string workdir;  // Linux path: every job's files land in a folder of their own there
    std::string simdrive; // Linux paths of the simulated drive and of its launcher, which points
    std::string launcher; // the COM port's link in portsDir at the drive's pty
    std::string portsDir;
    int com = 5;
};

struct TJobRun {
    std::string error; // empty: the job ran to its end and the image holds the source
    int sectors = 0;
    std::size_t prompts = 0; // items sent, each answered by a prompt
    double seconds = 0;
    bench::TTurnaround turnaround; // the drive's wait for the next item after each prompt
    double MsPerPrompt() const { return prompts > 0 ? seconds * 1e3 / double(prompts) : 0; }
};

struct TResults {
    bool quick = false;
    int com = 0;
    double seconds = 0; // the whole run
    // The reference runs before and after the program, so that a change of the machine's
    // speed during the run weighs on both sides alike.
    TJobRun referenceBefore, program, referenceAfter;
};

// The program's time per prompt may be at most this many times the reference's (both of its
// runs taken together).
constexpr double kTargetRatio = 1.5;

// Runs the jobs and prints the table; 0 when the target holds (or a quick run ran), 1 when it
// is missed, 2 when a job failed.
int RunWinBench(const TOptions &options);

// Prints the table and returns the exit code as above.
int PrintResults(const TResults &results);

} // namespace winbench
