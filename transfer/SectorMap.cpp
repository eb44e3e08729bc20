#include "transfer/SectorMap.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr std::string_view kLayoutPrefix = "# Holds track ";

// "0x" and upper-case hexadecimal digits, zero-padded to width.
std::string Hex(std::uint64_t value, int width)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*" PRIX64, width, value);
    return text;
}

std::string Hex(std::int64_t value, int width)
{
    return Hex(static_cast<std::uint64_t>(value), width);
}

// A non-negative integer written as a C++ integer constant (decimal, 0x hexadecimal, 0 octal),
// as ddrescue reads its numbers; false for anything else.
bool ReadNumber(const std::string &token, std::int64_t &value)
{
    if (token.empty() || token[0] == '-' || token[0] == '+')
        return false;
    errno = 0;
    char *end = nullptr;
    const long long number = std::strtoll(token.c_str(), &end, 0);
    if (errno != 0 || end != token.c_str() + token.size() || number < 0)
        return false;
    value = number;
    return true;
}

std::vector<std::string> Tokens(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

// The line without its comment: '#' starts one at the beginning or after whitespace.
std::string WithoutComment(const std::string &line)
{
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

bool ReadLayout(const std::string &line, TMapLayout &layout)
{
    const auto tokens = Tokens(line.substr(kLayoutPrefix.size()));
    // "<track> head <head> from sector <sector> at offset 0, ..."
    std::int64_t track = 0, head = 0, sector = 0;
    if (tokens.size() < 8 || tokens[1] != "head" || tokens[3] != "from" || tokens[4] != "sector"
        || !ReadNumber(tokens[0], track) || !ReadNumber(tokens[2], head) || !ReadNumber(tokens[5], sector)
        || track > INT32_MAX || head > INT32_MAX || sector > INT32_MAX)
        return false;
    layout = {static_cast<std::int32_t>(track), static_cast<std::int32_t>(head), static_cast<std::int32_t>(sector)};
    return true;
}

[[noreturn]] void Refuse(int lineNo, const std::string &what)
{
    throw EMapError("line " + std::to_string(lineNo) + ": " + what);
}

} // namespace

TSectorMap::TSectorMap(TMapLayout layout, std::int64_t sectors) : layout_(layout)
{
    Extend(sectors);
}

std::int64_t TSectorMap::Sectors() const
{
    return blocks_.empty() ? 0 : blocks_.back().Pos + blocks_.back().Size;
}

std::size_t TSectorMap::BlockAt(std::int64_t index) const
{
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                        [](std::int64_t i, const TBlock &b) { return i < b.Pos; });
    return static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

char TSectorMap::Status(std::int64_t index) const
{
    if (index < 0 || index >= Sectors())
        return kUntried;
    return blocks_[BlockAt(index)].Status;
}

void TSectorMap::Set(std::int64_t index, char status)
{
    if (index < 0)
        return;
    Extend(index + 1);
    const std::size_t at = BlockAt(index);
    const TBlock block = blocks_[at];
    if (block.Status == status)
        return;
    std::vector<TBlock> parts;
    if (index > block.Pos)
        parts.push_back({block.Pos, index - block.Pos, block.Status});
    parts.push_back({index, 1, status});
    if (index + 1 < block.Pos + block.Size)
        parts.push_back({index + 1, block.Pos + block.Size - index - 1, block.Status});
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), parts.begin(), parts.end());
    Merge();
}

void TSectorMap::Extend(std::int64_t sectors)
{
    const std::int64_t end = Sectors();
    if (sectors <= end)
        return;
    blocks_.push_back({end, sectors - end, kUntried});
    Merge();
}

void TSectorMap::Merge()
{
    std::vector<TBlock> merged;
    for (const TBlock &block : blocks_) {
        if (!merged.empty() && merged.back().Status == block.Status)
            merged.back().Size += block.Size;
        else
            merged.push_back(block);
    }
    blocks_ = std::move(merged);
}

void TSectorMap::UntryGoodFrom(std::int64_t index)
{
    std::vector<TBlock> blocks;
    for (TBlock block : blocks_) {
        if (block.Status == kGood && block.Pos + block.Size > index) {
            if (block.Pos < index) {
                blocks.push_back({block.Pos, index - block.Pos, kGood});
                block.Size -= index - block.Pos;
                block.Pos = index;
            }
            block.Status = kUntried;
        }
        blocks.push_back(block);
    }
    blocks_ = std::move(blocks);
    Merge();
}

std::int64_t TSectorMap::Count(char status, std::int64_t from, std::int64_t to) const
{
    std::int64_t count = 0;
    for (const TBlock &block : blocks_) {
        const std::int64_t first = std::max(from, block.Pos), last = std::min(to, block.Pos + block.Size);
        if (block.Status == status && last > first)
            count += last - first;
    }
    if (status == kUntried && to > std::max(from, Sectors()))
        count += to - std::max(from, Sectors());
    return count;
}

std::int64_t TSectorMap::NextNotGood(std::int64_t index) const
{
    while (Status(index) == kGood)
        index = blocks_[BlockAt(index)].Pos + blocks_[BlockAt(index)].Size;
    return index;
}

std::string TSectorMap::Format(std::string_view trackFileName) const
{
    // Where a read goes on: the first sector not read yet; the end once every one was tried.
    std::int64_t current = Sectors();
    for (const TBlock &block : blocks_)
        if (block.Status == kUntried) {
            current = block.Pos;
            break;
        }
    const char currentStatus = current < Sectors() ? kUntried : kGood;

    // Every line stays far below the 127 characters ddrescue reads.
    std::string text = "# Mapfile. Created by Korvane\n";
    text += "# Track file: " + std::string(trackFileName.substr(0, 80)) + "\n";
    text += std::string(kLayoutPrefix) + Hex(std::int64_t{layout_.Track}, 5) + " head " + Hex(std::int64_t{layout_.Head}, 1)
            + " from sector " + Hex(std::int64_t{layout_.FirstSector}, 3) + " at offset 0, 512 bytes a sector\n";
    text += "# current_pos  current_status  current_pass\n";
    text += Hex(current * kSectorSize, 8) + "     " + currentStatus + "               1\n";
    text += "#      pos        size  status\n";
    for (const TBlock &block : blocks_)
        text += Hex(block.Pos * kSectorSize, 8) + "  " + Hex(block.Size * kSectorSize, 8) + "  " + block.Status + "\n";
    return text;
}

TSectorMap TSectorMap::Parse(std::string_view text)
{
    TSectorMap map;
    bool haveLayout = false, haveStatusLine = false;
    int lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, kLayoutPrefix.size(), kLayoutPrefix) == 0) {
            if (!ReadLayout(line, map.layout_))
                Refuse(lineNo, "the layout line cannot be read");
            haveLayout = true;
        }
        const auto tokens = Tokens(WithoutComment(line));
        if (tokens.empty())
            continue;

        std::int64_t pos = 0, size = 0;
        if (!haveStatusLine) {
            // current_pos, current_status, current_pass: checked, then made afresh on saving.
            std::int64_t pass = 1;
            if (tokens.size() < 2 || tokens.size() > 3 || !ReadNumber(tokens[0], pos) || tokens[1].size() != 1
                || std::string_view("?*/-FG+").find(tokens[1][0]) == std::string_view::npos
                || (tokens.size() == 3 && (tokens[2].find_first_not_of("0123456789") != std::string::npos
                                           || !ReadNumber(tokens[2], pass) || pass < 1)))
                Refuse(lineNo, "not a status line");
            haveStatusLine = true;
            continue;
        }
        if (tokens.size() != 3 || !ReadNumber(tokens[0], pos) || !ReadNumber(tokens[1], size) || tokens[2].size() != 1)
            Refuse(lineNo, "not a block line");
        const char status = tokens[2][0];
        if (std::string_view("?*/-+").find(status) == std::string_view::npos)
            Refuse(lineNo, std::string("unknown status '") + status + "'");
        if (pos != map.Sectors() * kSectorSize)
            Refuse(lineNo, "the blocks are not contiguous from offset 0");
        if (size == 0 || size % kSectorSize != 0 || size / kSectorSize > INT64_MAX / kSectorSize - map.Sectors())
            Refuse(lineNo, "the block is not a whole number of 512-byte sectors");
        // The failed kinds ddrescue tells apart are all bad sectors here.
        const char kind = status == kGood || status == kUntried ? status : kBad;
        map.blocks_.push_back({map.Sectors(), size / kSectorSize, kind});
    }
    if (!haveStatusLine)
        throw EMapError("no status line");
    if (!haveLayout)
        throw EMapError("no line naming the track, head and first sector");
    map.Merge();
    return map;
}
