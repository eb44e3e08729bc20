// SPDX-License-Identifier: MIT
// The read and the write job as a bare loop over TRefClient: the same items in
// the same order as the program sends them, one per prompt.
#pragma once

#include "Workload.h"

#include <cstdint>
#include <string>

namespace bench {

// From "/2" to the last answer: the time it took, and the client's own CPU time.
struct TRefTiming {
    double seconds = 0, cpuSeconds = 0;
    std::uint64_t lineBytes = 0; // both ways
};

// The read job stores each sector in its track file in dir, as the program
// does; a garbled dump throws.
TRefTiming ReferenceRead(const std::string &port, const TJobRange &range, const std::string &dir);
TRefTiming ReferenceWrite(const std::string &port, const TJobRange &range, const std::string &source);

} // namespace bench
