// SPDX-License-Identifier: MIT
#include "DumpRender.h"

#include <algorithm>

namespace {

// Renders a 512-byte sector as the text of a buffer display, in stages, so that single lines can
// be altered before they are joined. The look is made consistent first, then drives both the
// building of the lines and their joining. Both need the same look, since each places line feeds
// by it.
constexpr char kHex[] = "0123456789ABCDEF";

std::string Hex(std::size_t value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    // Filled from the last digit back: 1F0 in 5 digits gives 001F0, and digits beyond the width
    // are dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    return text;
}

// The prefix's characters after a CR LF line's line feed.
int PrefixWidth(const TDumpLook &look)
{
    return look.Crlf ? 6 : 7;
}

} // namespace

TDumpLook Settled(TDumpLook look)
{
    const int room = PrefixWidth(look) - 1; // the colon takes one
    // Three digits just hold the last row's offset, 31 * 16 = 1F0. Digits take their room first,
    // then the spaces before, and the spaces after get the rest: with CR LF, 4 digits and 3 spaces
    // before settle to 4, 1 and 0.
    look.OffsetDigits = std::clamp(look.OffsetDigits, 3, room);
    look.SpacesBefore = std::clamp(look.SpacesBefore, 0, room - look.OffsetDigits);
    look.SpacesAfter = room - look.OffsetDigits - look.SpacesBefore;
    look.RowTail = std::clamp(look.RowTail, 0, 2);
    return look;
}

// Needs a settled look, as a negative space count would turn into a huge string length; a sector
// under 512 bytes makes at() throw.
std::vector<std::string> DumpLines(const std::string &sector, const TDumpLook &look)
{
    const std::string start = look.Crlf ? "\n" : "";
    std::vector<std::string> lines;
    lines.push_back(start + "Buffer" + look.Title);
    // One column wider than a row's prefix, because each pair in a row brings its own leading
    // space.
    std::string header = start + "Offs" + std::string(static_cast<std::size_t>(PrefixWidth(look) - 3), ' ');
    for (std::size_t i = 0; i < kDumpRowBytes; ++i)
        header += (i ? " " : "") + Hex(i, 2);
    lines.push_back(header);

    for (std::size_t row = 0; row < kDumpRows; ++row) {
        std::string line = start;
        if (look.Offsets)
            line += std::string(static_cast<std::size_t>(look.SpacesBefore), ' ')
                    + Hex(row * kDumpRowBytes, look.OffsetDigits) + ":"
                    + std::string(static_cast<std::size_t>(look.SpacesAfter), ' ');
        else
            line += std::string(static_cast<std::size_t>(PrefixWidth(look)), ' ');
        std::string chars;
        for (std::size_t i = 0; i < kDumpRowBytes; ++i) {
            const auto byte = static_cast<unsigned char>(sector.at(row * kDumpRowBytes + i));
            line += " " + Hex(byte, 2);
            chars += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
        }
        const bool withChars = look.Chars == TDumpLook::TChars::EveryRow
                               || (look.Chars == TDumpLook::TChars::LastRow && row + 1 == kDumpRows);
        line += withChars ? "  " + chars : std::string(static_cast<std::size_t>(look.RowTail), ' ');
        lines.push_back(line);
    }
    return lines;
}

std::string DumpText(const std::vector<std::string> &lines, const TDumpLook &look)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r";
    // The prompt's line gets no carriage return.
    return text + (look.Crlf ? "\n" : "") + look.Level;
}
