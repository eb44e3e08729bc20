// SPDX-License-Identifier: MIT
#include "KernelWorkers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace bench {
namespace {

// Confines the kernel's unbound workqueue workers to one CPU through a sysfs mask, and puts the
// earlier mask back from the destructor or on SIGINT and SIGTERM. The earlier mask is read before
// the new one is written, and g_pinned tells Restore whether there is anything to put back.
constexpr char kMaskPath[] = "/sys/devices/virtual/workqueue/cpumask";

// The mask as it was; plain storage, so the signal handler may use it.
char g_saved[256];
volatile std::sig_atomic_t g_pinned = 0;

bool WriteMask(const char *text)
{
    const int fd = ::open(kMaskPath, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, text, std::strlen(text));
    ::close(fd);
    return n == ssize_t(std::strlen(text));
}

void Restore()
{
    if (g_pinned) {
        WriteMask(g_saved);
        g_pinned = 0;
    }
}

extern "C" void RestoreAndDie(int signal)
{
    Restore();
    // The default action comes back first, so the raised signal ends the process as that signal
    // would, instead of entering this handler again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool TKernelWorkerPin::Pin(int cpu, std::string &error)
{
    // The mask is built in 64 bits, and a shift by 64 or more would be undefined.
    if (cpu < 0 || cpu >= 64) {
        error = "no single CPU to keep the kernel workers on";
        return false;
    }
    std::FILE *file = std::fopen(kMaskPath, "r");
    if (!file || !std::fgets(g_saved, sizeof g_saved, file)) {
        error = std::string(kMaskPath) + ": " + std::strerror(errno);
        if (file)
            std::fclose(file);
        return false;
    }
    std::fclose(file);
    g_saved[std::strcspn(g_saved, "\n")] = '\0';

    char mask[32];
    // Hexadecimal, one bit per CPU: CPU 5 gives 1 << 5 = 32, written as "20".
    std::snprintf(mask, sizeof mask, "%llx", 1ull << cpu);
    std::signal(SIGINT, RestoreAndDie);
    std::signal(SIGTERM, RestoreAndDie);
    if (!WriteMask(mask)) {
        error = std::string("cannot write ") + kMaskPath + ": " + std::strerror(errno) + " (needs root)";
        return false;
    }
    g_pinned = 1;
    return true;
}

TKernelWorkerPin::~TKernelWorkerPin()
{
    Restore();
}

} // namespace bench
