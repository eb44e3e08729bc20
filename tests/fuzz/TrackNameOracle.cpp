// SPDX-License-Identifier: MIT
#include "TrackNameOracle.h"

namespace {

// Decides whether a file name is a track file's, and reads its head and track. TrackOfNameOracle
// checks the ending, splits the rest at the first underscore and gives each half to HexNumber.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HexNumber(std::string_view digits, int width, std::uint32_t &value)
{
    if (digits.empty() || digits.size() > 8)
        return false;
    value = 0;
    for (const char c : digits) {
        const char l = Lower(c);
        if (l >= '0' && l <= '9')
            value = value * 16 + static_cast<std::uint32_t>(l - '0');
        else if (l >= 'a' && l <= 'f')
            value = value * 16 + static_cast<std::uint32_t>(l - 'a' + 10);
        else
            return false;
    }
    // Counts the digits the value needs: 1F needs 2 and must be written 001F at width 4, while
    // 12345 needs 5 and is taken with just those.
    int needed = 1;
    while (needed < 8 && value >> (4 * needed) != 0)
        ++needed;
    return static_cast<int>(digits.size()) == (needed > width ? needed : width);
}

} // namespace

// On false, head and track may already have been overwritten, so use them only after true.
bool TrackOfNameOracle(std::string_view name, std::uint32_t &head, std::uint32_t &track)
{
    constexpr std::string_view kEnd = ".trk";
    if (name.size() < kEnd.size())
        return false;
    for (std::size_t i = 0; i < kEnd.size(); ++i)
        if (Lower(name[name.size() - kEnd.size() + i]) != kEnd[i])
            return false;
    const std::string_view body = name.substr(0, name.size() - kEnd.size());
    const std::size_t bar = body.find('_');
    // Heads and tracks are the program's 32-bit signed numbers: none past 7FFFFFFF.
    return bar != std::string_view::npos && HexNumber(body.substr(0, bar), 2, head)
           && HexNumber(body.substr(bar + 1), 4, track) && head <= 0x7FFFFFFF && track <= 0x7FFFFFFF;
}
