// SPDX-License-Identifier: MIT
// The drive's turnaround log (korvane-simdrive --turnaround-log) summed up.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

struct TTurnaround {
    std::size_t count = 0; // answers measured
    double meanUs = 0, medianUs = 0, p99Us = 0, maxUs = 0;
};

// Every answer but those to Ctrl-Z: the wait after "Enter T" is the user's, not the program's.
// False when the file cannot be read.
bool ReadTurnaround(const std::string &path, TTurnaround &out);

} // namespace bench
