// SPDX-License-Identifier: MIT
#pragma once
// The address fields (track, head, sector) read here their own way, and a job's plan checked
// against that reading: the values it took, or the refusal naming the first field that is wrong.

#include "transfer/JobSetup.h"

#include <cstdint>
#include <optional>
#include <string>

// 1 to 8 hexadecimal digits of either case, spaces around them aside, at most 7FFFFFFF.
std::optional<std::int32_t> HexField(const std::string &text);

// Plans a read (write false) or a write of the fields and checks the outcome.
void CheckPlannedAddresses(const TJobFields &fields, bool write);
