// SPDX-License-Identifier: MIT
// Reads a buffer display answer the way the program does (after each CR a
// 7-character window, then 16 " HH" pairs) and checks its layout on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DumpReading {
    std::vector<std::uint8_t> bytes;
    std::string problem; // empty when the layout is right
};

// answer: from the echoed command to the prompt. dataLines: 32, or fewer for
// a display cut short on purpose.
DumpReading ReadDump(const std::string &answer, bool crOnly, int dataLines = 32);
