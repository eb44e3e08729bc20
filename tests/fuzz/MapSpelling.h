// SPDX-License-Identifier: MIT
#pragma once
// A sector map's text written here, not by the code under test: a layout and a list of blocks
// spelt as ddrescue's mapfile in any of the ways its reader takes (decimal, hexadecimal or octal
// numbers, comment lines and comments after whitespace, blank lines, tabs, CR LF, a status line
// with or without its pass), each way picked by the fuzzer's bytes.

#include "FuzzInput.h"

#include "transfer/SectorMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TSpeltBlock {
    std::int64_t Sectors = 0;
    char Status = '?'; // as written: one of "+?-*/"
};

struct TSpeltMap {
    TMapLayout Layout;
    std::vector<TSpeltBlock> Blocks;
    std::string Text;
};

// The layout (unless given) and blocks from the front of the input, the spelling of each part
// from its back; every block the input has room for.
TSpeltMap SpellMap(TFuzzInput &input, std::optional<TMapLayout> layout = std::nullopt);

// The status a sector of that block has once read: each of ddrescue's kinds as written.
char ReadStatus(char written);
