#include "transfer/RangeMap.h"

#include "transfer/HexCodec.h"
#include "transfer/JobFiles.h"
#include "transfer/JobSetup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

bool TRangeSpan::Holds(std::int32_t track, std::int32_t sector) const
{
    return track >= FirstTrack && track <= LastTrack && sector >= FirstSectorOf(track) && sector <= EndSector;
}

std::int64_t TRangeSpan::Sectors() const
{
    if (Tracks() == 0 || EndSector < FirstSectorOf(FirstTrack))
        return 0;
    return std::int64_t{Tracks()} * (std::int64_t{EndSector} + 1) - FirstSector;
}

char TRangeMap::Status(std::int32_t track, std::int32_t sector) const
{
    const auto it = tracks_.find(track);
    if (it == tracks_.end() || !span_.Holds(track, sector))
        return TSectorMap::kUntried;
    return it->second.Status(std::int64_t{sector} - span_.FirstSectorOf(track));
}

void TRangeMap::Set(std::int32_t track, std::int32_t sector, char status)
{
    if (!span_.Holds(track, sector))
        return;
    const std::int32_t first = span_.FirstSectorOf(track);
    auto it = tracks_.find(track);
    if (it == tracks_.end())
        it = tracks_.emplace(track, TSectorMap({track, span_.Head, first}, std::int64_t{span_.EndSector} - first + 1)).first;
    const std::int64_t index = std::int64_t{sector} - first;
    const char before = it->second.Status(index);
    if (before == status)
        return;
    good_ += (status == TSectorMap::kGood) - (before == TSectorMap::kGood);
    bad_ += (status == TSectorMap::kBad) - (before == TSectorMap::kBad);
    it->second.Set(index, status);
}

void TRangeMap::Take(const TSectorMap &map)
{
    const TMapLayout &layout = map.Layout();
    if (layout.Head != span_.Head)
        return;
    for (std::int64_t index = 0; index < map.Sectors(); ++index) {
        const std::int64_t sector = layout.FirstSector + index;
        if (sector > span_.EndSector)
            break;
        Set(layout.Track, static_cast<std::int32_t>(sector), map.Status(index));
    }
}

namespace {

bool IsMapName(const std::string &name)
{
    return name.size() > 8 && std::equal(name.end() - 8, name.end(), ".trk.map", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// "HH_TTTT.trk" or "HH_TTTT.trk.map" in any case: head and track.
std::optional<std::pair<std::int32_t, std::int32_t>> TrackOfName(const std::string &name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".MAP") == 0)
        upper.resize(upper.size() - 4);
    const std::size_t bar = upper.find('_');
    if (upper.size() < 8 || upper.compare(upper.size() - 4, 4, ".TRK") != 0 || bar == std::string::npos)
        return std::nullopt;
    std::int32_t head = 0, track = 0;
    try {
        head = ReadAddressField("head", upper.substr(0, bar));
        track = ReadAddressField("track", upper.substr(bar + 1, upper.size() - 4 - bar - 1));
    } catch (const std::exception &) {
        return std::nullopt;
    }
    std::string own = TrackFileName(head, track);
    std::transform(own.begin(), own.end(), own.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (own != upper)
        return std::nullopt;
    return std::pair{head, track};
}

TSectorMap ReadMap(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        throw std::runtime_error("The sector map " + path.filename().string() + " cannot be read");
    try {
        return TSectorMap::Parse(text);
    } catch (const EMapError &error) {
        throw std::runtime_error("The sector map " + path.filename().string() + " cannot be used: " + error.what());
    }
}

} // namespace

TRangeMap RangeMapFromFolder(const std::string &pickedPath)
{
    const fs::path picked(pickedPath);
    const auto pickedTrack = TrackOfName(picked.filename().string());
    if (!pickedTrack)
        throw std::runtime_error(picked.filename().string() + " is no track file or sector map of a read job");
    const std::int32_t head = pickedTrack->first;
    std::vector<TSectorMap> maps;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(picked.parent_path().empty() ? "." : picked.parent_path(), error)) {
        std::string name;
        try {
            name = entry.path().filename().string();
        } catch (const std::exception &) {
            continue;
        }
        const auto track = TrackOfName(name);
        if (!track || track->first != head || !IsMapName(name))
            continue;
        TSectorMap map = ReadMap(entry.path());
        if (map.Layout().Track == track->second && map.Layout().Head == head)
            maps.push_back(std::move(map));
    }
    if (error)
        throw std::runtime_error("The folder of " + picked.filename().string() + " cannot be listed: " + error.message());
    if (maps.empty())
        throw std::runtime_error(picked.filename().string() + " has no sector map beside it");
    std::sort(maps.begin(), maps.end(), [](const TSectorMap &a, const TSectorMap &b) { return a.Layout().Track < b.Layout().Track; });
    TRangeSpan span;
    span.Head = head;
    span.FirstTrack = maps.front().Layout().Track;
    span.LastTrack = maps.back().Layout().Track;
    span.FirstSector = maps.front().Layout().FirstSector;
    span.EndSector = 0;
    for (const TSectorMap &map : maps)
        span.EndSector = static_cast<std::int32_t>(std::max<std::int64_t>(span.EndSector, map.Layout().FirstSector + map.Sectors() - 1));
    TRangeMap range(span);
    for (const TSectorMap &map : maps)
        range.Take(map);
    return range;
}
