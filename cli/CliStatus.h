// SPDX-License-Identifier: MIT
#pragma once
// korvane-cli status: what the sector maps of a folder hold, map by map and in all, in the
// shape ddrescuelog -t prints for one map; or, with --json, one object.

#include "cli/CliArgs.h"

// Returns the exit status: 0, or CliExit's kRefused or kNoMaps with the reason on standard error.
int RunStatus(const TCliArgs &args);
