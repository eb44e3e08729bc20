// SPDX-License-Identifier: MIT
#include "ResumeFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace bench {
namespace {

// Builds the track file and map a resume job starts from, and checks the file's front against the
// image once the job has read the range. WriteResumeFiles composes the whole map in memory through
// Line, which takes positions and sizes in sectors and prints them as hex byte counts, then writes
// both files and stretches the data file. CheckResumedTrack opens the same file name, so both must
// be given the same dir and range.
void Line(std::string &text, std::int64_t pos, std::int64_t size, char status)
{
    char line[64];
    std::snprintf(line, sizeof line, "0x%08llX  0x%08llX  %c\n", static_cast<unsigned long long>(pos * 512),
                  static_cast<unsigned long long>(size * 512), status);
    text += line;
}

} // namespace

std::string WriteResumeFiles(const std::string &dir, const TJobRange &range, std::int64_t blocks)
{
    const int track = range.lastTrack;
    if (track != 0)
        return "a resumed range must be one track";
    const std::int64_t ranged = kSectorsPerTrack - range.firstSector;
    std::string text = "# Mapfile. Created by korvane-bench\n# Holds track " + std::to_string(track) + " head "
                       + std::to_string(kHead) + " from sector " + std::to_string(range.firstSector)
                       + " at offset 0, 512 bytes a sector\n0x00000000     ?               1\n";
    // A map line takes 26 characters while its numbers fit eight hex digits; the extra one is the
    // range's own.
    text.reserve(text.size() + std::size_t(blocks + 1) * 26);
    Line(text, 0, ranged, '?');
    for (std::int64_t i = 0; i < blocks; ++i)
        Line(text, ranged + i, 1, i % 2 ? '-' : '+');
    const std::string name = dir + "/" + TrackFileName(track);
    if (!WriteWholeFile(name + ".map", text) || !WriteWholeFile(name, {}))
        return "cannot write " + name + " and its map";
    std::error_code error;
    // Lengthens the empty file without writing data; with no blocks it stays at zero bytes.
    std::filesystem::resize_file(name, std::uintmax_t(blocks > 0 ? ranged + blocks : 0) * 512, error);
    return error ? "cannot size " + name + ": " + error.message() : std::string();
}

std::string CheckResumedTrack(const std::string &dir, const std::string &imagePath, const TJobRange &range)
{
    const std::string name = dir + "/" + TrackFileName(0);
    std::ifstream in(name, std::ios::binary);
    std::string front(std::size_t(range.sectors) * 512, '\0');
    if (!in.read(front.data(), std::streamsize(front.size())))
        return "cannot read the first " + std::to_string(range.sectors) + " sectors of " + name;
    if (front != RangeBytes(imagePath, range))
        return name + " differs from the image in the range's sectors";
    return {};
}

} // namespace bench
