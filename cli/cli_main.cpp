// SPDX-License-Identifier: MIT
// Start-up of korvane-cli, the console's jobs without the window (CliMain.cpp).
#include "cli/CliMain.h"

int main(int argc, char **argv)
{
    return CliMain(argc, argv);
}
