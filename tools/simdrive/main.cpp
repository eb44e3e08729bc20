// SPDX-License-Identifier: MIT
// korvane-simdrive: a simulated drive console on a pseudo-terminal.
// First stdout line: the slave's path. Then serves until SIGTERM/SIGINT.
//
// With --hangup-after the line is hung up (both of our pty ends closed) once
// the reader has taken the N-th answer; the process then stays alive, doing
// nothing, until it is signalled, so a test can watch the program's reaction
// and still stop the simulator the usual way.
#include "ConsoleHelp.h"
#include "DiskImage.h"
#include "DriveConsole.h"
#include "Options.h"
#include "PtyPair.h"
#include "Session.h"
#include "StopSignal.h"
#include "Trace.h"
#include "TurnaroundLog.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace simdrive;

int main(int argc, char **argv)
{
    std::string error;
    bool help = false;
    const std::optional<Options> options = parseOptions(argc, argv, error, help);
    if (!options) {
        if (help) {
            std::fputs(usageText(), stdout);
            std::fputs(("\nThe console (also its \"help\" command):\n" + consoleHelp("\n")).c_str(), stdout);
            return 0;
        }
        logLine(error);
        std::fputs(usageText(), stderr);
        return 2;
    }

    if (!StopSignal::install()) {
        logLine("cannot install signal handlers");
        return 1;
    }

    std::unique_ptr<DiskImage> image;
    if (!options->imagePath.empty()) {
        image = DiskImage::open(options->imagePath, *options->geometry, options->createSeed, error);
        if (!image) {
            logLine(error);
            return 1;
        }
    }

    int rxLog = -1;
    if (!options->rxLogPath.empty()) {
        rxLog = ::open(options->rxLogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (rxLog < 0) {
            std::perror(("korvane-simdrive: " + options->rxLogPath).c_str());
            return 1;
        }
    }

    TurnaroundLog turnaround;
    if (!options->turnaroundLogPath.empty() && !turnaround.open(options->turnaroundLogPath, error)) {
        logLine(error);
        return 1;
    }

    PtyPair pty;
    if (!pty.open(error)) {
        logLine(error);
        return 1;
    }

    std::printf("%s\n", pty.slavePath().c_str());
    std::fflush(stdout);

    DriveConsole console(image.get(), options->crOnly, options->faults, options->seed);
    console.setFloodBytes(options->floodBytes, options->floodOneLine);
    Session session(*options, pty, console, rxLog,
                    options->turnaroundLogPath.empty() ? nullptr : &turnaround);
    const int code = session.run();
    if (rxLog >= 0)
        ::close(rxLog);
    return code;
}
