// SPDX-License-Identifier: MIT
#include "DumpChange.h"

namespace {

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

std::string &RowLine(std::vector<std::string> &lines, std::uint8_t row)
{
    return lines[kDumpHeadLines + row % kDumpRows];
}

std::string DigitToOther(std::vector<std::string> &lines, std::uint8_t row, std::uint8_t at, std::uint8_t value)
{
    std::string &line = RowLine(lines, row);
    std::vector<std::size_t> digits; // the offset's and the pairs', not the characters'
    for (std::size_t i = 0; i < line.size() && i < kDumpRowDigitsEnd; ++i)
        if (IsUpperHex(line[i]))
            digits.push_back(i);
    // Half the time one of the bytes a noisy line or a chatty drive puts there most, else any
    // that is no digit.
    static constexpr char kLikely[] = {' ', 'x', '\r', '\n', '>', '\0', '.', ':'};
    char other = value & 0x80 ? static_cast<char>(value & 0x7F) : kLikely[value % sizeof kLikely];
    if (IsUpperHex(other))
        other = static_cast<char>(value);
    line[digits[at % digits.size()]] = other;
    return "a digit of row " + std::to_string(row % kDumpRows + 1) + " made another byte";
}

// A line of the drive's own between two others: its text as the drive sends it.
std::string StatusLine(std::uint8_t column, bool withGt)
{
    std::string text = "LED:000000CE FAddr:0000ABCD";
    if (!withGt)
        return text;
    // Past the prompt's columns: text, not a prompt.
    const std::size_t at = 8 + column % 40;
    if (text.size() <= at)
        text.resize(at + 1, ' ');
    text[at] = '>';
    return text + " W";
}

std::string InsertLine(std::vector<std::string> &lines, const TDumpLook &look, std::uint8_t where, std::uint8_t kind,
                       std::string_view text)
{
    const std::size_t at = where % (lines.size() + 1);
    std::string line = look.Crlf ? "\n" : "";
    switch (kind % 5) {
    case 0:
        break; // a blank line
    case 1:
    case 2:
        line += StatusLine(static_cast<std::uint8_t>(kind >> 3), kind % 5 == 2);
        break;
    case 3: // a neighbour twice
        line = lines[at < lines.size() ? at : at - 1];
        break;
    default:
        line += "#";
        for (char c : text)
            line += c == '\r' ? '.' : c;
        break;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    return "a line put in as line " + std::to_string(at + 1);
}

std::string CutRow(std::vector<std::string> &lines, std::uint8_t row, std::uint8_t keep)
{
    std::string &line = RowLine(lines, row);
    line.resize(keep % line.size());
    return "row " + std::to_string(row % kDumpRows + 1) + " cut to " + std::to_string(line.size()) + " characters";
}

} // namespace

std::string ChangeDump(std::vector<std::string> &lines, const TDumpLook &look, TFuzzInput &in)
{
    const std::uint8_t kind = in.Byte(), row = in.Byte(), at = in.Byte(), value = in.Byte();
    const std::string_view text = in.Take(kDumpChangeBytes - 4);
    switch (kind % 4) {
    case 1:
        return DigitToOther(lines, row, at, value);
    case 2:
        return InsertLine(lines, look, row, value, text);
    case 3:
        return CutRow(lines, row, at);
    default:
        return {};
    }
}
