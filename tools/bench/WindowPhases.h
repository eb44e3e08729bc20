// SPDX-License-Identifier: MIT
// The program's side of the benchmark: the real main window on the offscreen
// platform, in a process of its own (this executable started again with
// --phase), so each phase's memory starts clean. Each phase prints its figures
// as "key=value" lines on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct TPhaseArgs {
    std::string phase;  // read, write, idle, log
    std::string port;   // read, write, idle
    std::string dir;    // working directory: the track files land there
    std::string source; // write: the file the file dialog is given
    int sectors = 0;    // read, write
    std::int64_t floodBytes = 0;  // idle: what the drive answers "flood" with
    std::vector<int> logLines;    // log: sizes to measure at, in lines
    int calls = 0;                // log: appends timed at each size
    int latencyMs = 0;            // read, write: how long the drive holds each answer
    std::string rxLog;            // write: the drive's log of the bytes it received; when set,
                                  // the job is also timed to that file's last change
    bool busyWindow = false;      // write: the GUI thread blocked 2 s in every 3 s from Start
    bool noSyncs = false;         // read: the track writer's commits without their syncs
    int skipAfter = 0;            // read: Read Options' skip-ahead, 0 off
    int sectorsPerTrack = 0;      // read: the drive's track size, 0 the benchmark's own geometry
    std::string sectorLog;        // read: when set, the job's sectors as its log gives their verdicts,
                                  // each with its time from Start, are written there (SectorTimeline.h)
    bool verify = false, skipSame = false; // write: Write Options
    bool resume = false;          // read: the range's track files exist, and the job resumes them
};

// Runs in the child; the exit code is 0 when the phase ran to its end.
int RunPhase(int argc, char **argv, const TPhaseArgs &args);

} // namespace bench
