// SPDX-License-Identifier: MIT
#pragma once
// korvane-cli as a whole, from its arguments to its exit status: the program's main, and a test
// build's.

int CliMain(int argc, char **argv);
