// SPDX-License-Identifier: MIT
#include "ImageOracle.h"

#include "FuzzInput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Compares what a read job left on disk with the drive image it was read from. For each track of a
// range, the track file and its mapfile are loaded whole, and each 512-byte sector in a block
// marked '+' must lie within the range and the geometry and match the image byte for byte. Blocks
// of other statuses are passed over, so an incomplete read is accepted; the tally of good sectors
// against sectors asked for shows how much was recovered.
constexpr std::int64_t kSectorSize = 512;

struct TBlock {
    std::int64_t Pos = 0, Size = 0;
    char Status = '?';
};

// The file's bytes; present says whether it is there at all.
std::string FileBytes(const std::string &name, bool &present)
{
    std::ifstream in(name, std::ios::binary);
    present = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int64_t Number(const std::string &text)
{
    // strtoll reports overflow only by setting errno, so a value left by an earlier call has to be
    // cleared first. Base 0 takes the radix from the prefix: "0x200" gives 512.
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    FUZZ_CHECK(errno == 0 && !text.empty() && *end == '\0' && value >= 0);
    return value;
}

// A mapfile: comment lines begin with '#'; the first other line is the current position and
// status (and pass); every line after it a block: position, size and status.
std::vector<TBlock> MapBlocks(const std::string &text)
{
    std::vector<TBlock> blocks;
    std::istringstream lines(text);
    bool statusLine = true;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // The empty test comes first because front() on an empty vector is undefined.
        if (words.empty() || words.front().front() == '#')
            continue;
        // True just once, for the first line that is not a comment, which drops the position line
        // before blocks are parsed.
        if (std::exchange(statusLine, false))
            continue;
        FUZZ_CHECK(words.size() == 3 && words[2].size() == 1);
        blocks.push_back({Number(words[0]), Number(words[1]), words[2][0]});
    }
    return blocks;
}

} // namespace

TImageOracle::TImageOracle(std::string image, simdrive::Geometry geometry)
    : image_(std::move(image)), geometry_(geometry)
{
    // Starting from size_t carries the whole product out in that width.
    FUZZ_CHECK(image_.size() == std::size_t{geometry_.tracks} * geometry_.heads * geometry_.sectors * kSectorSize);
}

std::string TImageOracle::Sector(std::int64_t track, std::int64_t head, std::int64_t sector) const
{
    // With 2 heads and 9 sectors, track 1, head 1, sector 3 is index (1 * 2 + 1) * 9 + 3 = 30, at
    // byte 15360.
    const std::int64_t index = (track * geometry_.heads + head) * geometry_.sectors + sector;
    return image_.substr(static_cast<std::size_t>(index * kSectorSize), kSectorSize);
}

TImageOracle::TTally TImageOracle::Check(const TReadRange &range) const
{
    TTally tally;
    for (std::int32_t track = range.FirstTrack; track <= range.LastTrack; ++track)
        CheckTrack(range, track, tally);
    return tally;
}

void TImageOracle::CheckTrack(const TReadRange &range, std::int32_t track, TTally &tally) const
{
    // A track's file holds its sectors from the range's first on the first track, from 0 on
    // every other, at offset 0.
    const std::int64_t first = track == range.FirstTrack ? range.FirstSector : 0;
    // EndSector is inclusive: from 3 to 8 is 6 sectors. They are counted before the map is looked
    // for, so a track without one still adds to the total.
    tally.Sectors += range.EndSector - first + 1;

    char name[32];
    std::snprintf(name, sizeof name, "%02X_%04X.trk", static_cast<unsigned>(range.Head), static_cast<unsigned>(track));
    bool mapPresent = false, filePresent = false;
    const std::string map = FileBytes(std::string(name) + ".map", mapPresent);
    const std::string file = FileBytes(name, filePresent);
    if (!mapPresent)
        return;
    for (const TBlock &block : MapBlocks(map)) {
        if (block.Status != '+')
            continue;
        FUZZ_CHECK(block.Pos % kSectorSize == 0 && block.Size % kSectorSize == 0);
        // The map never claims bytes the track file does not hold.
        FUZZ_CHECK(filePresent && block.Pos + block.Size <= static_cast<std::int64_t>(file.size()));
        for (std::int64_t at = block.Pos; at < block.Pos + block.Size; at += kSectorSize) {
            // In a file that starts at sector 3, offset 1024 is sector 3 + 2 = 5.
            const std::int64_t sector = first + at / kSectorSize;
            const auto fail = [&](const char *what) {
                std::fprintf(stderr, "%s: sector %llX is good in its map\n", name,
                             static_cast<unsigned long long>(sector));
                FuzzFail(what, __FILE__, __LINE__);
            };
            if (sector > range.EndSector)
                fail("a good sector is one of the range's");
            // Must precede the compare, as Sector checks no bounds: on a 9-sector track, sector 9
            // would yield sector 0 of the next head.
            if (track >= std::int64_t{geometry_.tracks} || range.Head >= std::int64_t{geometry_.heads}
                || sector >= std::int64_t{geometry_.sectors})
                fail("a good sector is on the drive's platters");
            if (file.compare(static_cast<std::size_t>(at), kSectorSize, Sector(track, range.Head, sector)) != 0)
                fail("a good sector holds the image's bytes");
            ++tally.Good;
        }
    }
}
