// SPDX-License-Identifier: MIT
#pragma once
// The console korvane-cli writes to, as the platform has it.

#include <cstdio>

// Output as bytes, the log's line ends as they are; on Windows the console told the log's
// characters are UTF-8.
void PrepareConsole();
// The stream goes to a terminal (a progress bar can be redrawn in place there).
bool IsTerminal(std::FILE *stream);
// The width of the terminal standard error goes to; 0 when unknown.
int TerminalColumns();
