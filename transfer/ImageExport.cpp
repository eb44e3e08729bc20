#include "transfer/ImageExport.h"

#include "transfer/HexCodec.h"
#include "transfer/JobFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path &path, bool &ok)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = in.good() || in.eof();
    return text;
}

std::string TrackText(const TRangeSpan &span, std::int32_t track)
{
    return "track " + HexText(track, 5) + " head " + HexText(span.Head, 1);
}

// The track's map, checked against the range; raises naming the file.
TSectorMap TrackMap(const TRangeSpan &span, std::int32_t track, const fs::path &folder)
{
    const std::string name = TrackFileName(span.Head, track);
    const fs::path file = folder / name;
    std::error_code error;
    if (!fs::exists(file, error))
        throw std::runtime_error("The track file " + name + " of " + TrackText(span, track) + " is missing");
    const fs::path mapPath = folder / MapFileName(name);
    if (!fs::exists(mapPath, error))
        throw std::runtime_error("The track file " + name + " has no sector map");
    bool ok = false;
    const std::string text = ReadAll(mapPath, ok);
    if (!ok)
        throw std::runtime_error("The sector map of " + name + " cannot be read");
    TSectorMap map;
    try {
        map = TSectorMap::Parse(text);
    } catch (const EMapError &e) {
        throw std::runtime_error("The sector map of " + name + " cannot be used: " + e.what());
    }
    const TMapLayout wanted{track, span.Head, span.FirstSectorOf(track)};
    if (!(map.Layout() == wanted))
        throw std::runtime_error("The track file " + name + " was read from sector " + HexText(map.Layout().FirstSector, 3)
                                 + ", not from sector " + HexText(wanted.FirstSector, 3) + " as the range starts");
    return map;
}

} // namespace

TImagePlan PlanImage(const TRangeSpan &span, const std::string &folder)
{
    if (span.Tracks() == 0 || span.Sectors() == 0)
        throw std::runtime_error("The range holds no sector");
    TImagePlan plan;
    plan.Span = span;
    plan.Bytes = span.Sectors() * TSectorMap::kSectorSize;
    for (std::int32_t track = span.FirstTrack; track <= span.LastTrack; ++track) {
        const TSectorMap map = TrackMap(span, track, folder);
        const std::int64_t sectors = std::int64_t{span.EndSector} - span.FirstSectorOf(track) + 1;
        plan.Good += map.Count(TSectorMap::kGood, 0, sectors);
        plan.Bad += map.Count(TSectorMap::kBad, 0, sectors);
        plan.Untried += map.Count(TSectorMap::kUntried, 0, sectors);
    }
    return plan;
}

TImagePlan ExportImage(const TRangeSpan &span, const std::string &folder, const std::string &imagePath)
{
    const TImagePlan plan = PlanImage(span, folder);
    std::string image;
    image.reserve(static_cast<std::size_t>(plan.Bytes));
    TSectorMap whole({span.FirstTrack, span.Head, span.FirstSector}, span.Sectors());
    std::int64_t at = 0;
    for (std::int32_t track = span.FirstTrack; track <= span.LastTrack; ++track) {
        const TSectorMap map = TrackMap(span, track, folder);
        const std::int64_t sectors = std::int64_t{span.EndSector} - span.FirstSectorOf(track) + 1;
        bool ok = false;
        const std::string name = TrackFileName(span.Head, track);
        std::string bytes = ReadAll(fs::path(folder) / name, ok);
        if (!ok)
            throw std::runtime_error("The track file " + name + " cannot be read");
        bytes.resize(static_cast<std::size_t>(sectors * TSectorMap::kSectorSize), '\0');
        image += bytes;
        for (std::int64_t index = 0; index < sectors; ++index)
            whole.Set(at + index, map.Status(index));
        at += sectors;
    }
    // The map in ddrescue's format, its header naming the image and the range instead of a track file.
    std::string text = whole.Format(fs::path(imagePath).filename().string());
    const std::size_t body = text.find("# current_pos");
    text = "# Mapfile. Created by Korvane\n# Image: " + fs::path(imagePath).filename().string().substr(0, 80)
           + "\n# Tracks " + HexText(span.FirstTrack, 5) + " to " + HexText(span.LastTrack, 5) + " head "
           + HexText(span.Head, 1) + ", sectors " + HexText(span.FirstSector, 3) + " to " + HexText(span.EndSector, 3)
           + " of the first, 000 to " + HexText(span.EndSector, 3) + " of the others, laid end to end\n"
           + text.substr(body);
    ReplaceFile(imagePath, image);
    ReplaceFile(imagePath + ".map", text);
    return plan;
}
