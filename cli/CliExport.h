// SPDX-License-Identifier: MIT
#pragma once
// korvane-cli export: a read range's track files as one image with one map, as the window's
// Tools > Export Image makes them, every refusal made before a byte is written.

#include "cli/CliArgs.h"

// Exit statuses of export and status beside the program's others (CliMain.cpp).
namespace CliExit {
constexpr int kRefused = 3; // a file or folder that cannot be used, an image that exists
constexpr int kNoMaps = 4;  // status: no sector map in the folder
} // namespace CliExit

// Prints the window's summary line on standard output, or the refusal on standard error;
// returns the exit status.
int RunExport(const TCliArgs &args);
