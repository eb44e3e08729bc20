// SPDX-License-Identifier: MIT
#pragma once
// The summary --json prints on standard output once a job has ended: one object on one line.

#include "cli/CliRun.h"

#include <string>

// mode: "read", "write" or "send".
std::string SummaryJson(const std::string &mode, const TCliOutcome &outcome);
