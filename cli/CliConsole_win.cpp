// SPDX-License-Identifier: MIT
#include "cli/CliConsole.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

void PrepareConsole()
{
    // In text mode each \n would go out as \r\n.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

bool IsTerminal(std::FILE *stream)
{
    DWORD mode = 0;
    // The call succeeds on a console handle alone, so a file or pipe gives false.
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

int TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    // Both edges are inclusive: 0 to 119 is 120 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}
