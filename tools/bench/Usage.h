// SPDX-License-Identifier: MIT
// What this process takes of the machine: resident memory as the kernel counts
// it (/proc/self/status), CPU time; and how busy the machine is besides.
#pragma once

#include <cstdint>

// Resident set now, in bytes; 0 when it cannot be read.
std::int64_t ResidentBytes();
// The highest resident set since start or since the last ResetPeakResident(), in bytes.
std::int64_t PeakResidentBytes();
// Starts the peak over from the resident set now; false when the kernel refuses.
bool ResetPeakResident();

// CPU time (user and system) the calling thread has used so far, in seconds.
double ThreadCpuSeconds();
// CPU time all threads of this process have used so far, in seconds.
double ProcessCpuSeconds();
// CPU time of this process and of its children that have ended, in seconds.
double OwnCpuSeconds();

// CPU time the whole machine has spent busy, and stolen by the host, since boot, in seconds.
struct TMachineCpu {
    double busy = 0, steal = 0;
};
TMachineCpu MachineCpu();

// Nanoseconds a fixed piece of arithmetic takes now: the same figure before two runs says the
// machine was as fast for both (a virtual machine's host may slow it for seconds at a time).
double CpuProbeNs();
