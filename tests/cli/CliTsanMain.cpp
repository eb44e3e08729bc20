// SPDX-License-Identifier: MIT
// korvane-cli as the ThreadSanitizer build of the suite runs it: the program itself, with the
// mends that let the sanitizer follow Qt's threads.
#include "cli/CliMain.h"
#include "../common/ThreadSanitizerQt.h"

int main(int argc, char **argv)
{
    return CliMain(argc, argv);
}
