// SPDX-License-Identifier: MIT
#include "Usage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Reads this process's memory and CPU time and the machine's CPU time from the kernel, and times a
// fixed loop as a speed probe. The kernel keeps the peak, so ResetPeakResident has to come before
// the stretch whose peak PeakResidentBytes is to give. A memory or CPU reading that fails comes
// back as 0, with no other sign.
std::int64_t StatusField(const char *name)
{
    std::FILE *file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    long long kib = 0;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            // The colon test above keeps a longer field name with the same beginning from
            // matching; the value is in KiB.
            std::sscanf(line + length + 1, "%lld", &kib);
            break;
        }
    std::fclose(file);
    return kib * 1024;
}

double CpuSeconds(int who)
{
    rusage usage {};
    if (::getrusage(who, &usage) != 0)
        return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

std::int64_t ResidentBytes()
{
    return StatusField("VmRSS");
}

std::int64_t PeakResidentBytes()
{
    return StatusField("VmHWM");
}

double ThreadCpuSeconds()
{
    return CpuSeconds(RUSAGE_THREAD);
}

double ProcessCpuSeconds()
{
    return CpuSeconds(RUSAGE_SELF);
}

double OwnCpuSeconds()
{
    // The kernel adds a child's time only once the child has been waited for.
    return CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
}

TMachineCpu MachineCpu()
{
    TMachineCpu cpu;
    std::FILE *file = std::fopen("/proc/stat", "r");
    if (!file)
        return cpu;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                    &softirq, &steal) == 8) {
        const double tick = double(::sysconf(_SC_CLK_TCK));
        // Ticks become seconds here; idle and iowait are read only to reach the fields after them.
        cpu.busy = double(user + nice + system + irq + softirq) / tick;
        cpu.steal = double(steal) / tick;
    }
    std::fclose(file);
    return cpu;
}

double CpuProbeNs()
{
    constexpr int kRounds = 5, kSteps = 200000;
    double best = 0;
    // Must not be zero: the shifts and xors below would then leave it zero for good.
    std::uint64_t state = 88172645463325252ull;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
        }
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // Keeps the fastest round, since an interruption can only lengthen one.
        best = round == 0 || ns < best ? ns : best;
    }
    // Keeps the loop from being optimised away.
    return state == 0 ? 0 : best / kSteps;
}

bool ResetPeakResident()
{
    // "5" resets the peak resident set to the current one (Linux 4.0 and later).
    std::FILE *file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    const bool ok = std::fputs("5", file) >= 0;
    // The text is buffered, so a refusal by the kernel may show only when fclose flushes it.
    return std::fclose(file) == 0 && ok;
}
