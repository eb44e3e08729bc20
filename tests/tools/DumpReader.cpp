// SPDX-License-Identifier: MIT
#include "DumpReader.h"

#include <cstdio>

namespace {

// Checks a buffer display answer from its echo to its prompt and decodes its hex pairs into bytes.
// The positions of the CRs are collected first and later steps find their lines through them, so
// their count is settled before any is used as an index. The first mismatch ends the reading with
// a message in problem, and bytes then holds the pairs decoded up to there.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower case is not what the drive sends
}

std::string offsetWindow(int line, bool crOnly)
{
    char text[16];
    std::snprintf(text, sizeof text, crOnly ? "%06X:" : "\n%05X:", unsigned(line * 16));
    return text;
}

} // namespace

DumpReading ReadDump(const std::string &answer, bool crOnly, int dataLines)
{
    DumpReading r;
    const std::string eol = crOnly ? "\r" : "\r\n";
    auto fail = [&](const std::string &why) {
        r.problem = why;
        return r;
    };

    std::vector<std::size_t> crs;
    for (std::size_t i = 0; i < answer.size(); ++i)
        if (answer[i] == '\r')
            crs.push_back(i);
    // Three lines precede the data, so 32 data lines need 35 CRs.
    if (crs.size() != std::size_t(3 + dataLines))
        return fail("expected " + std::to_string(3 + dataLines) + " CRs, got " + std::to_string(crs.size()));

    // Echo, title and header: exactly three CRs before the first data line.
    if (answer.empty() || answer[0] != 'B')
        return fail("answer does not start with the echoed B command");
    const std::size_t title = crs[0] + eol.size();
    if (answer.compare(title, 6, "Buffer") != 0)
        return fail("second line is not the Buffer title");
    if (answer.compare(crs[1] + eol.size(), 4, "Offs") != 0)
        return fail("third line is not the column header");

    for (int line = 0; line < dataLines; ++line) {
        const std::size_t start = crs[std::size_t(2 + line)] + 1;
        const std::string expected = offsetWindow(line, crOnly);
        if (answer.compare(start, 7, expected) != 0)
            return fail("line " + std::to_string(line) + ": window is '" + answer.substr(start, 7) + "'");
        if (answer[start + 6] == ' ')
            return fail("line " + std::to_string(line) + ": prefix ends in a space");
        // A pair takes 3 characters with its space, so 16 take 48; checking the length here keeps
        // the indexing below inside answer.
        const std::size_t end = start + 7 + 48;
        if (end + eol.size() > answer.size())
            return fail("line " + std::to_string(line) + ": cut short");
        for (int b = 0; b < 16; ++b) {
            const std::size_t at = start + 7 + std::size_t(b) * 3;
            const int hi = hexDigit(answer[at + 1]);
            const int lo = hexDigit(answer[at + 2]);
            if (answer[at] != ' ' || hi < 0 || lo < 0)
                return fail("line " + std::to_string(line) + ": bad pair at byte " + std::to_string(b));
            r.bytes.push_back(std::uint8_t(hi * 16 + lo));
        }
        if (answer.compare(end, eol.size(), eol) != 0)
            return fail("line " + std::to_string(line) + ": not 16 pairs then the line end");
    }
    // What is left must be one character and '>', such as "1>".
    const std::string tail = answer.substr(crs.back() + eol.size());
    if (tail.size() != 2 || tail[1] != '>')
        return fail("prompt expected after the data, got '" + tail + "'");
    return r;
}
