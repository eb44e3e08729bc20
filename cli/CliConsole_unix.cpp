// SPDX-License-Identifier: MIT
#include "cli/CliConsole.h"

#include <sys/ioctl.h>
#include <unistd.h>

void PrepareConsole() {}

bool IsTerminal(std::FILE *stream)
{
    return isatty(fileno(stream)) == 1;
}

int TerminalColumns()
{
    winsize size {};
    // A pipe or file makes the ioctl fail and gives 0; the progress line is then left uncut.
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}
