// SPDX-License-Identifier: MIT
#pragma once
// One disturbance of a rendered buffer display (DumpRender.h), chosen by the fuzzer's bytes: a
// digit of a row turned into a byte that is no digit, a line put in before the rows or among
// them, or a row cut short, as a noisy line or a chatty drive would leave it.

#include "DumpRender.h"
#include "FuzzInput.h"

#include <string>
#include <vector>

// Bytes of the input one change takes, whatever it is.
constexpr std::size_t kDumpChangeBytes = 12;

// Applies the change those bytes name to the lines; returns which it was, in a few words, or
// empty when they name none.
std::string ChangeDump(std::vector<std::string> &lines, const TDumpLook &look, TFuzzInput &in);
