// SPDX-License-Identifier: MIT
#include "MapSpelling.h"

#include <cstdio>

namespace {

constexpr std::size_t kMostBlocks = 1200; // past two of the map's chunks of blocks
constexpr std::int64_t kMostSectors = INT64_MAX / 512;

// A number as a C++ integer constant, in a base the input picks.
std::string Number(std::uint64_t value, std::uint8_t choice)
{
    char text[40];
    const int zeros = (choice >> 2) & 3; // leading zeros, where the base allows them
    switch (choice & 3) {
    case 0:
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
        break;
    case 1:
        std::snprintf(text, sizeof text, "0x%0*llx", zeros + 1, static_cast<unsigned long long>(value));
        break;
    case 2:
        std::snprintf(text, sizeof text, "0X%0*llX", zeros + 1, static_cast<unsigned long long>(value));
        break;
    default:
        std::snprintf(text, sizeof text, "0%0*llo", zeros + 1, static_cast<unsigned long long>(value));
        break;
    }
    return text;
}

// One or more spaces and tabs.
std::string Gap(std::uint8_t choice)
{
    static const char *const kGaps[] = {" ", "  ", "\t", " \t ", "     ", "\t\t"};
    return kGaps[choice % 6];
}

class TSpeller {
public:
    explicit TSpeller(TFuzzInput &input) : input_(input), lineEnd_(input.ByteFromBack() & 1 ? "\r\n" : "\n") {}

    std::uint8_t Choice() { return input_.ByteFromBack(); }
    std::string Gap() { return ::Gap(Choice()); }
    std::string Number(std::uint64_t value) { return ::Number(value, Choice()); }

    // Whitespace before a line's first field, now and then.
    std::string Indent()
    {
        const std::uint8_t c = Choice();
        return c % 5 == 0 ? ::Gap(c / 5) : std::string();
    }
    // After a line's last field: nothing, whitespace, or a comment after whitespace.
    std::string Tail()
    {
        const std::uint8_t c = Choice();
        switch (c % 4) {
        case 1:
            return ::Gap(c / 4);
        case 2:
            return ::Gap(c / 4) + "# the rest is comment 0x10 20 +";
        default:
            return {};
        }
    }
    // Lines with nothing to read between two that have: comments, blank lines.
    void Filler(std::string &text)
    {
        const std::uint8_t c = Choice();
        static const char *const kLines[] = {"# Mapfile. Created by hand", "#", "", " ", "\t",
                                              "# current_pos  current_status  current_pass",
                                              "#      pos        size  status"};
        for (int i = 0; i < (c >> 6); ++i)
            Line(text, kLines[(c + i) % 7]);
    }
    void Line(std::string &text, const std::string &line)
    {
        // A line end of its own choosing now and then: one map may mix both.
        const std::uint8_t c = Choice();
        text += line + (c % 7 == 0 ? (c & 8 ? "\r\n" : "\n") : lineEnd_);
    }

private:
    TFuzzInput &input_;
    std::string lineEnd_;
};

std::string LayoutLine(TSpeller &speller, const TMapLayout &layout)
{
    return "# Holds track " + speller.Number(static_cast<std::uint64_t>(layout.Track)) + speller.Gap() + "head"
           + speller.Gap() + speller.Number(static_cast<std::uint64_t>(layout.Head)) + speller.Gap() + "from"
           + speller.Gap() + "sector" + speller.Gap() + speller.Number(static_cast<std::uint64_t>(layout.FirstSector))
           + speller.Gap() + "at offset 0, 512 bytes a sector";
}

std::int32_t LayoutNumber(TFuzzInput &input, bool large)
{
    const std::int32_t low = input.Byte() | input.Byte() << 8;
    return large ? INT32_MAX - low : low;
}

} // namespace

char ReadStatus(char written)
{
    return written; // each of ddrescue's five block statuses is kept as written
}

TSpeltMap SpellMap(TFuzzInput &input, std::optional<TMapLayout> layout)
{
    TSpeltMap map;
    if (layout) {
        map.Layout = *layout;
    } else {
        const std::uint8_t large = input.Byte();
        map.Layout.Track = LayoutNumber(input, large & 1);
        map.Layout.Head = large & 2 ? INT32_MAX : input.Byte();
        map.Layout.FirstSector = LayoutNumber(input, large & 4);
    }
    std::int64_t sectors = 0;
    while (!input.Empty() && map.Blocks.size() < kMostBlocks && sectors < kMostSectors) {
        const std::uint8_t b = input.Byte();
        TSpeltBlock block;
        block.Status = "+?-*/"[b % 5];
        block.Sectors = b / 5 % 8 + 1;
        if (b >= 250) {
            // As large as the rest of what a map can say, or a part of it.
            std::uint64_t size = 0;
            for (int i = 0; i < 7; ++i)
                size = size << 8 | input.Byte();
            block.Sectors = static_cast<std::int64_t>(size % static_cast<std::uint64_t>(kMostSectors - sectors)) + 1;
        }
        if (block.Sectors > kMostSectors - sectors)
            break;
        sectors += block.Sectors;
        map.Blocks.push_back(block);
    }

    TSpeller speller(input);
    const std::size_t layoutAt = map.Blocks.empty() ? 0 : speller.Choice() % (map.Blocks.size() + 2);
    std::string &text = map.Text;
    speller.Filler(text);
    if (layoutAt == 0)
        speller.Line(text, LayoutLine(speller, map.Layout));
    speller.Filler(text);
    // The status line: where a read would go on; checked, never kept.
    const std::uint8_t status = speller.Choice();
    std::string statusLine = speller.Indent() + speller.Number(static_cast<std::uint64_t>(speller.Choice()) * 512)
                             + speller.Gap() + "?*/-FG+"[status % 7];
    if (status & 0x80)
        statusLine += speller.Gap() + std::to_string(status % 99 + 1);
    speller.Line(text, statusLine + speller.Tail());
    std::int64_t pos = 0;
    for (std::size_t i = 0; i < map.Blocks.size(); ++i) {
        const TSpeltBlock &block = map.Blocks[i];
        speller.Filler(text);
        speller.Line(text, speller.Indent() + speller.Number(static_cast<std::uint64_t>(pos) * 512) + speller.Gap()
                               + speller.Number(static_cast<std::uint64_t>(block.Sectors) * 512) + speller.Gap()
                               + block.Status + speller.Tail());
        pos += block.Sectors;
        if (layoutAt == i + 2)
            speller.Line(text, LayoutLine(speller, map.Layout));
    }
    if (layoutAt == 1)
        speller.Line(text, LayoutLine(speller, map.Layout));
    speller.Filler(text);
    // The last line without its line end, now and then.
    if (speller.Choice() % 3 == 0 && !text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    return map;
}
