// SPDX-License-Identifier: MIT
// SIGTERM/SIGINT as a readable descriptor (self-pipe), so the poll loop wakes
// up for them without races between checking a flag and sleeping.
#pragma once

namespace simdrive {

class StopSignal {
public:
    // Installs the handlers; false if the pipe cannot be made.
    static bool install();
    static int fd(); // readable once a stop signal arrived
};

} // namespace simdrive
