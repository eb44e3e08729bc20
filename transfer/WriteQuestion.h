// SPDX-License-Identifier: MIT
#pragma once
// The question a write job asks before its first item: what on the drive it overwrites and
// which file's bytes go there.

#include "transfer/JobSetup.h"

#include <cstdint>
#include <string>

// loadedBefore: the file dialog was cancelled, so the file loaded earlier is written again.
std::string WriteQuestion(const TJobPlan &plan, const std::string &sourceName, std::uint64_t sourceSize,
                          bool loadedBefore);
