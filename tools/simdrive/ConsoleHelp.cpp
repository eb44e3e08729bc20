// SPDX-License-Identifier: MIT
#include "ConsoleHelp.h"

namespace simdrive {
namespace {

// Keeps the command list as bare lines and joins them with the line end the caller asks for, so
// one table serves both CR LF and CR alone. A description too long for one entry goes on in the
// next, indented to the same column.
constexpr std::string_view kLines[] = {
    "Commands, one a line ended by CR; the prompt shows the level.",
    "Numbers are hexadecimal unless said otherwise.",
    "  Ctrl-Z        back to level T (also ends data mode)",
    "  /N            go to level N, one digit 0-9",
    "  sTRACK,HEAD   level 2: seek, e.g. s00001,1",
    "  r,SECTOR,1    level 2: read the sector into the buffer",
    "  w,SECTOR,1    level 2: write the buffer to the sector; refused after a data",
    "                mode that ended before the buffer was full",
    "  Btext         show the buffer: 32 lines of 16 bytes, titled Buffer and the text",
    "  Un            level 1: data mode (n decimal, ignored): the buffer is filled from its",
    "                start, one byte a line as two upper-case digits, a lone LF between",
    "                bytes; an empty line ends data mode",
    "  flood         with --flood N: N bytes of console text",
    "  help          this list",
    "Levels: T at start and after Ctrl-Z; 1 fills the buffer; 2 seeks, reads and writes.",
};

} // namespace

std::string consoleHelp(std::string_view eol)
{
    // The last line gets its eol too, so a caller can append the prompt directly and it starts on
    // a line of its own.
    std::string out;
    for (std::string_view line : kLines) {
        out += line;
        out += eol;
    }
    return out;
}

} // namespace simdrive
