// SPDX-License-Identifier: MIT
#include "BufferDump.h"

#include "DiskImage.h"

namespace simdrive {
namespace {

// Renders one buffer display as a single string: title, column header, then the hex lines, with
// the faults planned for that display's number worked in as the text grows. renderDump first
// settles the offset width and the line count, then appends line by line; the faults edit
// characters just appended, so they depend on the fixed column layout. Nothing is kept between
// calls: the display's number in the request is what varies the result.
constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kDataLines = kSectorSize / kBytesPerLine;

// Writes the lowest `digits` nibbles, highest first and zero-padded: 0x1F0 with 5 digits gives
// 001F0. Higher bits are dropped.
void appendHex(std::string &out, std::uint64_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kHex[(value >> shift) & 0xF]);
}

// The offset prefix is sized so that, counted from the CR ending the line
// before, the data always starts after a 7-character window: LF + 5 digits +
// ':' with CR LF line ends, 6 digits + ':' with CR alone.
int offsetDigits(std::string_view eol)
{
    return eol.size() == 2 ? 5 : 6;
}

// Where the corrupted digit goes: varies with the display's number so a reader
// cannot get lucky on one fixed spot.
std::size_t corruptPosition(std::uint64_t number, std::size_t lineStart, int prefixWidth)
{
    // Display 1 with a 5-digit offset: byte (5 + 3) % 16 = 8, nibble 1, so the position is 6 + 1 +
    // 24 + 1 = 32 from the line start, the low digit of byte 8.
    const std::size_t byteInLine = std::size_t((number * 5 + 3) % kBytesPerLine);
    const std::size_t nibble = std::size_t(number % 2);
    return lineStart + std::size_t(prefixWidth) + 1 + byteInLine * 3 + nibble;
}

void appendCharColumn(std::string &out, const std::uint8_t *bytes)
{
    out += "  ";
    // Control bytes become '.', so a CR or LF in the data cannot break the line.
    for (std::size_t i = 0; i < kBytesPerLine; ++i)
        out.push_back(bytes[i] >= 0x20 && bytes[i] <= 0x7E ? char(bytes[i]) : '.');
}

} // namespace

std::string renderDump(const DumpRequest &request, const FaultPlan &faults)
{
    const int digits = offsetDigits(request.eol);
    const int prefixWidth = digits + 1;
    const bool isShort = faults.has(request.number, DumpFault::Short);
    const bool garbled = faults.has(request.number, DumpFault::Garbled);
    std::size_t lines = isShort ? kDataLines / 2 : kDataLines;
    if (faults.has(request.number, DumpFault::Long))
        lines += 8;
    // Tested last so that it overrides the others; Short and Long together give 16 + 8 = 24 lines.
    if (faults.has(request.number, DumpFault::Empty))
        lines = 0;
    const std::size_t corruptLine = lines ? std::size_t((request.number * 7 + 11) % lines) : 0;
    static constexpr char kGarbage[] = {'x', 'a', '\0', '\xFF', '-', '\n'};
    std::size_t digitCount = 0;

    std::string out;
    out.reserve(64 + kDataLines * (std::size_t(prefixWidth) + kBytesPerLine * 3 + 2));

    if (faults.has(request.number, DumpFault::BlankLine))
        out += request.eol;
    out += "Buffer";
    out += request.title;
    out += request.eol;

    out += "Offs";
    // Pads "Offs" to the full prefix plus one space, so the label 00 stands above the first byte:
    // 4 + 3 = 7 characters for 5-digit offsets.
    out.append(std::size_t(prefixWidth) + 1 - 4, ' ');
    for (std::size_t i = 0; i < kBytesPerLine; ++i) {
        if (i > 0)
            out.push_back(' ');
        appendHex(out, i, 2);
    }
    out += request.eol;

    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t lineStart = out.size();
        appendHex(out, line * kBytesPerLine, digits);
        out.push_back(':');
        for (std::size_t i = 0; i < kBytesPerLine; ++i) {
            out.push_back(' ');
            // The extra lines of Long wrap round to the buffer's start: the line with offset 00200
            // shows byte 0 again.
            appendHex(out, request.data[(line * kBytesPerLine + i) % kSectorSize], 2);
            // Visits the two digits just appended. digitCount runs on across lines, so the garbled
            // columns shift from line to line.
            for (std::size_t d = out.size() - 2; garbled && d < out.size(); ++d)
                if (++digitCount % 5 == 0)
                    out[d] = kGarbage[(digitCount / 5) % sizeof kGarbage];
        }
        if (line == corruptLine && faults.has(request.number, DumpFault::CorruptDigit))
            out[corruptPosition(request.number, lineStart, prefixWidth)] = 'x';
        if (line + 1 == lines && faults.charColumn)
            appendCharColumn(out, request.data + (line * kBytesPerLine) % kSectorSize);
        // Inside the loop, so GluedPrompt changes nothing when there are no data lines.
        if (line + 1 < lines || !faults.has(request.number, DumpFault::GluedPrompt))
            out += request.eol;
    }
    return out;
}

} // namespace simdrive
