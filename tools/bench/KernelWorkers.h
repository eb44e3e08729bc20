// SPDX-License-Identifier: MIT
// The kernel hands pty data over in an unbound kernel worker, which the
// scheduler puts on any CPU. Kept on the benchmark's CPU (as root, through
// /sys/devices/virtual/workqueue/cpumask), every hand-over is a plain switch:
// on a virtual machine a worker woken on an idle CPU adds tens of microseconds
// a prompt, more or less from run to run. The old mask comes back at the end,
// also on SIGINT and SIGTERM.
#pragma once

#include <string>

namespace bench {

class TKernelWorkerPin {
public:
    TKernelWorkerPin() = default;
    ~TKernelWorkerPin();
    TKernelWorkerPin(const TKernelWorkerPin &) = delete;
    TKernelWorkerPin &operator=(const TKernelWorkerPin &) = delete;

    // False with error set when the mask cannot be read or written.
    bool Pin(int cpu, std::string &error);
};

} // namespace bench
