// SPDX-License-Identifier: MIT
#include "transfer/FolderStatus.h"

#include "transfer/HexCodec.h"
#include "transfer/JobFiles.h"
#include "transfer/SectorMap.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// A map as its file holds it; raises naming the file.
TSectorMap ReadMapFile(const fs::path &path)
{
    // The kind is checked before the file is opened because opening a FIFO can block until a
    // writer comes. A missing map passes both checks below and is reported as one that cannot be
    // read.
    const std::string name = PathText(path.filename());
    if (const std::string problem = NotAFile(path); !problem.empty())
        throw std::runtime_error("The sector map " + name + " " + problem);
    // ReadWholeFile takes the whole file into memory, so the size is bounded first.
    if (const std::string problem = NotAMapsSize(path); !problem.empty())
        throw std::runtime_error("The sector map " + name + " " + problem);
    std::string text;
    if (!ReadWholeFile(path, text))
        throw std::runtime_error("The sector map " + name + " cannot be read");
    try {
        return TSectorMap::Parse(text);
    } catch (const EMapError &error) {
        throw std::runtime_error("The sector map " + name + " cannot be used: " + error.what());
    }
}

// "HH_TTTT.trk.map" in any case: its track file's name, head and track.
bool MapOfTrackFile(const std::string &name, std::string &trackFile, std::int32_t &head, std::int32_t &track)
{
    // The length test keeps end() - 4 inside the string. Only the name's characters are lowered,
    // the literal being lower case already.
    if (name.size() <= 4
        || !std::equal(name.end() - 4, name.end(), ".map",
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        return false;
    trackFile = name.substr(0, name.size() - 4);
    // trackFile keeps the case the folder shows. The outputs can be written even when the answer
    // is false, so they count only on true.
    return TrackOfFileName(trackFile, head, track);
}

TStatusCount &CountOf(TStatusCounts &counts, char status)
{
    switch (status) {
    case TSectorMap::kGood:
        return counts.Good;
    case TSectorMap::kNonTrimmed:
        return counts.NonTrimmed;
    case TSectorMap::kNonScraped:
        return counts.NonScraped;
    case TSectorMap::kBad:
        return counts.Bad;
    // Any status outside the four cases above lands here too, so every sector is counted
    // somewhere.
    default:
        return counts.Untried;
    }
}

} // namespace

TStatusCount &TStatusCount::operator+=(const TStatusCount &other)
{
    Sectors += other.Sectors;
    // Areas are simply added: a run ending one map and a run starting another stay two areas.
    Areas += other.Areas;
    return *this;
}

std::int64_t TStatusCounts::Sectors() const
{
    return Untried.Sectors + Good.Sectors + NonTrimmed.Sectors + NonScraped.Sectors + Bad.Sectors;
}

TStatusCounts &TStatusCounts::operator+=(const TStatusCounts &other)
{
    Untried += other.Untried;
    Good += other.Good;
    NonTrimmed += other.NonTrimmed;
    NonScraped += other.NonScraped;
    Bad += other.Bad;
    return *this;
}

TFolderStatus ReadFolderStatus(const std::string &folder)
{
    TFolderStatus status;
    const fs::path dir = PathOf(folder);
    std::error_code error;
    // An error from opening or from stepping ends the loop and is raised after it, so a partly
    // listed folder is never returned as a whole one.
    fs::directory_iterator entries(dir, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string name;
        try {
            name = PathText(entries->path().filename());
        } catch (const std::exception &) {
            continue; // not a name of this program's making
        }
        TMapStatus map;
        if (!MapOfTrackFile(name, map.TrackFileName, map.Head, map.Track))
            continue;
        map.MapName = name;
        // One unusable map ends the whole call; no status is returned without it.
        const TSectorMap sectors = ReadMapFile(entries->path());
        map.FirstSector = sectors.Layout().FirstSector;
        // The name and the map's own layout must agree, which catches a map copied or renamed to
        // another track.
        if (sectors.Layout().Track != map.Track || sectors.Layout().Head != map.Head)
            throw std::runtime_error("The sector map " + name + " cannot be used: it holds track "
                                     + HexText(sectors.Layout().Track, 5) + " head " + HexText(sectors.Layout().Head, 1)
                                     + ", not the track its name gives");
        // The good sectors past the end of the track file have no bytes to show for them.
        std::error_code sizeError;
        const fs::path trackPath = dir / PathOf(map.TrackFileName);
        // Anything but a regular file counts as missing, a folder of that name included.
        map.TrackFileMissing = !fs::is_regular_file(trackPath, sizeError);
        const auto bytes = map.TrackFileMissing ? 0 : fs::file_size(trackPath, sizeError);
        // The division drops a partial last sector: 1300 bytes reach 2 sectors of 512. A size that
        // cannot be told counts as 0, which turns all good sectors untried.
        const std::int64_t reached = sizeError ? 0 : static_cast<std::int64_t>(bytes) / TSectorMap::kSectorSize;
        // The status counted last, kept across blocks so that neighbouring runs of one status make
        // one area. Take good sectors 0 to 9, a file of 6 sectors, then untried 10 and 11: good
        // gets 6 sectors, untried gets 4 + 2 in a single area, and GoodWithoutBytes is 4.
        char last = 0;
        sectors.VisitBlocks(0, sectors.Sectors(), [&](std::int64_t first, std::int64_t end, char kind) {
            const auto count = [&](std::int64_t from, std::int64_t to, char as) {
                if (from >= to)
                    return;
                TStatusCount &of = CountOf(map.Counts, as);
                of.Sectors += to - from;
                if (as != last)
                    ++of.Areas;
                last = as;
            };
            if (kind == TSectorMap::kGood) {
                // The clamp keeps the cut inside the block: a file reaching past it gives cut ==
                // end, one ending before it gives cut == first. The empty part returns early and
                // leaves last alone.
                const std::int64_t cut = std::clamp(reached, first, end);
                count(first, cut, TSectorMap::kGood);
                count(cut, end, TSectorMap::kUntried);
                map.GoodWithoutBytes += end - cut;
            } else {
                count(first, end, kind);
            }
        });
        status.Maps.push_back(std::move(map));
    }
    if (error)
        throw std::runtime_error("The folder " + folder + " cannot be listed: " + error.message());
    std::sort(status.Maps.begin(), status.Maps.end(), [](const TMapStatus &a, const TMapStatus &b) {
        // The map's name breaks ties, since a case-sensitive folder can hold two spellings of one
        // track; the order then does not hang on how the folder lists them.
        return std::tie(a.Head, a.Track, a.MapName) < std::tie(b.Head, b.Track, b.MapName);
    });
    for (const TMapStatus &map : status.Maps)
        status.Total += map.Counts;
    return status;
}
