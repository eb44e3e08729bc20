// SPDX-License-Identifier: MIT
#include "viewer/HexDump.h"

// Keeps a fixed layout: absent bytes become blanks, so after 3 bytes thirteen empty slots still
// put the characters in their usual column. Bytes past the sixteenth are ignored, and offsets
// above FFFFFFFF widen the first column.
QString HexDumpLine(std::uint64_t offset, std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString line = QString::number(offset, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    line += QLatin1String("  ");
    for (std::size_t i = 0; i < 16; ++i) {
        if (i < bytes.size()) {
            // Unsigned first, since a negative char would index digits out of range.
            const auto byte = static_cast<unsigned char>(bytes[i]);
            line += QLatin1Char(digits[byte >> 4]);
            line += QLatin1Char(digits[byte & 15]);
        } else {
            line += QLatin1String("  ");
        }
        line += QLatin1String(i == 7 ? "  " : " ");
    }
    line += QLatin1Char(' ');
    for (const char c : bytes.substr(0, 16))
        line += QLatin1Char(c >= 32 && c < 127 ? c : '.');
    return line;
}
