// SPDX-License-Identifier: MIT
#include "transfer/RangeMap.h"

#include "transfer/HexCodec.h"
#include "transfer/JobFiles.h"
#include "transfer/TrackSurvey.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

// Both ends of the track and sector ranges are included. The lower sector bound depends on the
// track, so on the first track the sectors before FirstSector are outside. A default span has
// LastTrack -1 below FirstTrack 0 and so holds nothing.
bool TRangeSpan::Holds(std::int32_t track, std::int32_t sector) const
{
    return track >= FirstTrack && track <= LastTrack && sector >= FirstSectorOf(track) && sector <= EndSector;
}

std::int64_t TRangeSpan::Sectors() const
{
    // Without this a single track with FirstSector 5 and EndSector 3 would count 4 - 5 = -1
    // sectors.
    if (Tracks() == 0 || EndSector < FirstSectorOf(FirstTrack))
        return 0;
    // Counts every track from sector 0, then takes off what the first track leaves out: tracks 2
    // to 4, FirstSector 5, EndSector 9 give 3 * 10 - 5 = 25. The product is taken in 64 bits.
    return std::int64_t{Tracks()} * (std::int64_t{EndSector} + 1) - FirstSector;
}

char TRangeMap::Status(std::int32_t track, std::int32_t sector) const
{
    const auto it = tracks_.find(track);
    // The span is checked even when the track has a map: a sector before the track's first would
    // give a negative index below.
    if (it == tracks_.end() || !span_.Holds(track, sector))
        return TSectorMap::kUntried;
    return it->second.Status(std::int64_t{sector} - span_.FirstSectorOf(track));
}

void TRangeMap::Set(std::int32_t track, std::int32_t sector, char status)
{
    // The end is exclusive and computed in 64 bits, as sector 7FFFFFFF plus one does not fit in
    // 32.
    SetRun(track, sector, std::int64_t{sector} + 1, status);
}

void TRangeMap::SetRun(std::int32_t track, std::int64_t from, std::int64_t to, char status)
{
    if (track < span_.FirstTrack || track > span_.LastTrack)
        return;
    const std::int32_t first = span_.FirstSectorOf(track);
    from = std::max<std::int64_t>(from, first);
    to = std::min<std::int64_t>(to, std::int64_t{span_.EndSector} + 1);
    // Nothing is left after clipping. Returning here also keeps a track with no sectors in the
    // range from getting an empty map.
    if (from >= to)
        return;
    auto it = tracks_.find(track);
    if (it == tracks_.end())
        it = tracks_.emplace(track, TSectorMap({track, span_.Head, first}, std::int64_t{span_.EndSector} - first + 1)).first;
    TSectorMap &map = it->second;
    const std::int64_t sectors = to - from;
    // The totals change by the difference between new and old, so the old statuses must be counted
    // before SetRange overwrites them. Setting 10 sectors to '-' where 4 were good and 2 failed
    // takes 4 from good_ and adds 10 - 2 = 8 to bad_.
    good_ += (status == TSectorMap::kGood ? sectors : 0) - map.Count(TSectorMap::kGood, from - first, to - first);
    std::int64_t failed = 0;
    for (const char kind : {TSectorMap::kBad, TSectorMap::kNonTrimmed, TSectorMap::kNonScraped})
        failed += map.Count(kind, from - first, to - first);
    bad_ += (TSectorMap::Failed(status) ? sectors : 0) - failed;
    map.SetRange(from - first, to - first, status);
}

std::int64_t TRangeMap::Count(char status) const
{
    // A track with no map is untried throughout; each map covers just its track's sectors of the range.
    std::int64_t count = status == TSectorMap::kUntried ? span_.Sectors() : 0;
    // For untried, each map takes its tried sectors off the range's total: a range of 25 with one
    // map of 10, 7 of them untried, gives 25 + 7 - 10 = 22.
    for (const auto &[track, map] : tracks_)
        count += status == TSectorMap::kUntried ? map.Count(status, 0, map.Sectors()) - map.Sectors()
                                                : map.Count(status, 0, map.Sectors());
    return count;
}

// A block at a time: a map of a million blocks is a million changes, not one a sector.
void TRangeMap::Take(const TSectorMap &map)
{
    const TMapLayout &layout = map.Layout();
    if (layout.Head != span_.Head)
        return;
    map.VisitBlocks(0, map.Sectors(), [&](std::int64_t first, std::int64_t end, char status) {
        // Block positions count from the map's own first sector, so they are shifted to track
        // sectors here; SetRun shifts them again to this range's and clips them. Untried blocks
        // are set too, replacing an earlier status.
        SetRun(layout.Track, layout.FirstSector + first, layout.FirstSector + end, status);
    });
}

namespace {

// "HH_TTTT.trk" or, map set, "HH_TTTT.trk.map", in any case: head and track.
bool TrackOfName(const std::string &name, std::int32_t &head, std::int32_t &track, bool &map)
{
    // The cast matters because tolower is undefined for negative char values.
    map = name.size() > 4 && std::equal(name.end() - 4, name.end(), ".map", [](char a, char b) {
              return std::tolower(static_cast<unsigned char>(a)) == b;
          });
    return TrackOfFileName(map ? name.substr(0, name.size() - 4) : name, head, track);
}

// A map as its file holds it; raises naming the file.
TSectorMap ReadMap(const fs::path &path)
{
    // Both checks come before the file is loaded, and an empty text means no problem.
    if (const std::string problem = NotAFile(path); !problem.empty())
        throw std::runtime_error("The sector map " + PathText(path.filename()) + " " + problem);
    if (const std::string problem = NotAMapsSize(path); !problem.empty())
        throw std::runtime_error("The sector map " + PathText(path.filename()) + " " + problem);
    std::string text;
    if (!ReadWholeFile(path, text))
        throw std::runtime_error("The sector map " + PathText(path.filename()) + " cannot be read");
    try {
        return TSectorMap::Parse(text);
    } catch (const EMapError &error) {
        throw std::runtime_error("The sector map " + PathText(path.filename()) + " cannot be used: " + error.what());
    }
}

} // namespace

TRangeMap RangeMapFromFolder(const std::string &pickedPath)
{
    const fs::path picked = PathOf(pickedPath);
    // A bare file name has no parent path, so the current directory is listed.
    const fs::path folder = picked.parent_path().empty() ? fs::path(".") : picked.parent_path();
    std::int32_t head = 0, pickedTrack = 0;
    bool pickedMap = false;
    if (!TrackOfName(PathText(picked.filename()), head, pickedTrack, pickedMap))
        throw std::runtime_error(PathText(picked.filename()) + " is no track file or sector map of a read job");
    // The span the maps of that head reach: from the lowest track's first sector to the last
    // sector any of them names.
    TRangeSpan span;
    span.Head = head;
    bool any = false;
    std::error_code error;
    // A folder that cannot be opened yields no entries and sets error, which is looked at after
    // the loop.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
        std::string name;
        try {
            name = PathText(entry.path().filename());
        } catch (const std::exception &) {
            // A name that cannot be turned into text is passed over rather than ending the
            // listing.
            continue;
        }
        std::int32_t h = 0, track = 0;
        bool isMap = false;
        if (!TrackOfName(name, h, track, isMap) || !isMap || h != head)
            continue;
        // An unusable map of this head ends the whole call, even when it is not the picked one.
        const TSectorMap map = ReadMap(entry.path());
        // The name and the layout inside must agree, or the map has no say in the span.
        if (map.Layout().Track != track || map.Layout().Head != head)
            continue;
        // A map's blocks may say anything; a track's sectors stop at 7FFFFFFF.
        const std::int64_t end = std::int64_t{map.Layout().FirstSector} + map.Sectors() - 1;
        if (end > INT32_MAX)
            throw std::runtime_error("The sector map " + name + " reaches past sector 7FFFFFFF, the last a track can have");
        // Directory order is unspecified, so FirstSector is replaced whenever a lower track turns
        // up, while LastTrack and EndSector keep the highest seen.
        if (!any || track < span.FirstTrack) {
            span.FirstTrack = track;
            span.FirstSector = map.Layout().FirstSector;
        }
        span.LastTrack = any ? std::max(span.LastTrack, track) : track;
        span.EndSector = static_cast<std::int32_t>(any ? std::max<std::int64_t>(span.EndSector, end) : end);
        any = true;
    }
    if (error)
        throw std::runtime_error("The folder of " + PathText(picked.filename()) + " cannot be listed: " + error.message());
    if (!any)
        throw std::runtime_error(PathText(picked.filename()) + " has no sector map beside it");
    // The statuses as a Resume would take them: none beyond the end of its track file.
    TRangeMap picture(span);
    // The files are surveyed again against the finished span; one with a problem adds nothing, so
    // its sectors stay untried in the picture.
    for (const TExistingTrack &file : SurveyTrackFiles(span, PathText(folder)).Files)
        if (file.Problem.empty())
            picture.Take(file.Map);
    return picture;
}
