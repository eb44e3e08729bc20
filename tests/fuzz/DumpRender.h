// SPDX-License-Identifier: MIT
#pragma once
// A sector's buffer display written the harness's own way, to be read back with ReadDump: the
// answer's bytes after the echo as the receive rules keep them, that is the title, the column
// header and 32 rows, each line ended by a carriage return (a line feed beginning the next line
// with CR LF), then the prompt's line without its '>'. The lines are kept apart so that a test
// can disturb one of them.

#include <cstddef>
#include <string>
#include <vector>

struct TDumpLook {
    bool Crlf = true;
    // Each row's prefix reads its offset: digits, with spaces before and after them, and a colon.
    // Without, the prefix is blank.
    bool Offsets = true;
    int OffsetDigits = 5, SpacesBefore = 0, SpacesAfter = 0; // with CR LF they add up to 5, else 6
    enum class TChars { None, LastRow, EveryRow } Chars = TChars::None;
    int RowTail = 0; // spaces after the last pair of a row without characters
    std::string Title = "1,1";
    char Level = '2';
};

constexpr std::size_t kDumpRows = 32;
constexpr std::size_t kDumpRowBytes = 16;
// The lines before the first row.
constexpr std::size_t kDumpHeadLines = 2;
// A row's characters up to its last pair: the 7 of its prefix (a CR LF line's line feed among
// them), then " XX" per byte.
constexpr std::size_t kDumpRowDigitsEnd = 7 + 3 * kDumpRowBytes;

// The look's choices made consistent: the prefix keeps its 7 characters, the offset 3 digits at
// least.
TDumpLook Settled(TDumpLook look);

// The display of 512 bytes, line by line, none with its carriage return.
std::vector<std::string> DumpLines(const std::string &sector, const TDumpLook &look);
// The answer's text from those lines.
std::string DumpText(const std::vector<std::string> &lines, const TDumpLook &look);
