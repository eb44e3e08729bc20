// SPDX-License-Identifier: MIT
#pragma once
// korvane-cli's command line as its usage text describes it, read here its own way: the options
// each command takes, what each does with its value, and which argument a refusal must name.

#include "cli/CliArgs.h"

#include <string>
#include <vector>

struct TCliExpected {
    bool Refused = false;
    // Texts the refusal's message must hold: the offending argument, or the option missing.
    std::vector<std::string> Names;
    TCliArgs Args; // what a command line that is not refused gives
};

TCliExpected ModelCliArgs(const std::vector<std::string> &args);
// The fields of two readings that must agree; empty when they do, else the first that does not.
std::string CliArgsDiffer(const TCliArgs &got, const TCliArgs &wanted);
