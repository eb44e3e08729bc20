// SPDX-License-Identifier: MIT
#include "StopSignal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace simdrive {
namespace {

// Turns SIGTERM and SIGINT into a byte in a pipe: the handler writes to one end and fd() hands out
// the other for polling. install() has to succeed first, since until then both ends are -1.
int g_pipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    // The write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool StopSignal::install()
{
    if (::pipe(g_pipe) != 0)
        return false;
    // Non-blocking, so a full pipe cannot hang the handler.
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // Writes to a pty never raise SIGPIPE, but a closed stdout/stderr might.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int StopSignal::fd()
{
    return g_pipe[0];
}

} // namespace simdrive
