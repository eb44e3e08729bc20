// SPDX-License-Identifier: MIT
// The signal handler only writes a byte to a pipe; the event loop reads it and runs the handler,
// where the job engine may be called.
#include "cli/CliInterrupt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeWrite = -1;

void Caught(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wakeWrite, &byte, 1);
}

} // namespace

void OnInterrupt(std::function<void()> handler)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    for (int fd : fds)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    wakeWrite = fds[1];
    auto *notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = fds[0], handler = std::move(handler)] {
        char bytes[16];
        for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;)
            for (ssize_t i = 0; i < n; ++i)
                handler();
    });
    struct sigaction action {};
    action.sa_handler = Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    // A closed standard output then fails the write, which the run takes as Stop Job, instead
    // of ending the program mid-sector.
    std::signal(SIGPIPE, SIG_IGN);
}
