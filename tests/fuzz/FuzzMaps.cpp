// SPDX-License-Identifier: MIT
// Sector maps read and written (transfer/SectorMap), and the folder looks that read them: the
// survey of a range's existing track files and the picture Open Maps makes of a folder.
// Input: one byte choosing the part, then that part's bytes:
//   0  a map written here in one of the spellings ddrescue's reader takes (MapSpelling.h): it
//      must read as exactly its blocks, then survive edits checked against a sector-by-sector
//      model and Format -> Parse unchanged;
//   1  any text: it reads to a map whose Format reads back as the same map, or raises EMapError;
//   2  a folder of track files of any length, maps of any text and odd names (MakeFolder):
//      nothing is claimed good past a track file's end, nothing crashes or waits;
//   3  any name: TrackOfFileName reads it as TrackNameOracle does.

#include "FuzzInput.h"
#include "MapSpelling.h"
#include "TrackNameOracle.h"
#include "WorkDir.h"

#include "transfer/JobFiles.h"
#include "transfer/RangeMap.h"
#include "transfer/SectorMap.h"
#include "transfer/TrackSurvey.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TBlocks = std::vector<std::tuple<std::int64_t, std::int64_t, char>>; // first, end, status

TBlocks BlocksOf(const TSectorMap &map)
{
    TBlocks blocks;
    map.VisitBlocks(0, map.Sectors(), [&](std::int64_t first, std::int64_t end, char status) {
        blocks.emplace_back(first, end, status);
    });
    return blocks;
}

// Blocks from offset 0 to the map's end, none empty, neighbours of different statuses, each one
// of the five this program keeps.
void CheckWellFormed(const TSectorMap &map)
{
    std::int64_t at = 0;
    char last = 0;
    for (const auto &[first, end, status] : BlocksOf(map)) {
        FUZZ_CHECK(first == at);
        FUZZ_CHECK(end > first);
        FUZZ_CHECK(status != last);
        FUZZ_CHECK(status == TSectorMap::kGood || status == TSectorMap::kUntried || TSectorMap::Failed(status));
        FUZZ_CHECK(map.Status(first) == status && map.Status(end - 1) == status);
        at = end;
        last = status;
    }
    FUZZ_CHECK(at == map.Sectors());
}

// Format -> Parse gives the same map, and formatting that gives the same text.
void CheckRoundTrip(const TSectorMap &map)
{
    const std::string text = map.Format("01_0002.trk");
    TSectorMap back;
    try {
        back = TSectorMap::Parse(text);
    } catch (const EMapError &e) {
        std::fprintf(stderr, "its own text refused: %s\n%s\n", e.what(), text.substr(0, 2000).c_str());
        FUZZ_CHECK(!"a map's own text reads back");
    }
    FUZZ_CHECK(back.Layout() == map.Layout());
    FUZZ_CHECK(back.Sectors() == map.Sectors());
    FUZZ_CHECK(BlocksOf(back) == BlocksOf(map));
    FUZZ_CHECK(back.Format("01_0002.trk") == text);
}

// The map's statuses sector by sector, for edits the model makes the plain way.
class TModel {
public:
    explicit TModel(const TSectorMap &map)
    {
        for (std::int64_t i = 0; i < map.Sectors(); ++i)
            statuses_ += map.Status(i);
    }
    std::int64_t Sectors() const { return static_cast<std::int64_t>(statuses_.size()); }
    char Status(std::int64_t i) const { return i >= 0 && i < Sectors() ? statuses_[static_cast<std::size_t>(i)] : '?'; }
    void Extend(std::int64_t sectors)
    {
        if (sectors > Sectors())
            statuses_.resize(static_cast<std::size_t>(sectors), '?');
    }
    void SetRange(std::int64_t from, std::int64_t to, char status)
    {
        from = std::max<std::int64_t>(from, 0);
        if (to <= from)
            return;
        Extend(to);
        for (std::int64_t i = from; i < to; ++i)
            statuses_[static_cast<std::size_t>(i)] = status;
    }
    void UntryGoodFrom(std::int64_t index)
    {
        for (std::int64_t i = std::max<std::int64_t>(index, 0); i < Sectors(); ++i)
            if (statuses_[static_cast<std::size_t>(i)] == '+')
                statuses_[static_cast<std::size_t>(i)] = '?';
    }
    std::int64_t Count(char status, std::int64_t from, std::int64_t to) const
    {
        std::int64_t count = 0;
        for (std::int64_t i = std::max<std::int64_t>(from, 0); i < to; ++i)
            count += Status(i) == status;
        return count;
    }
    std::int64_t NextNotGood(std::int64_t i) const
    {
        while (Status(i) == '+')
            ++i;
        return i;
    }

private:
    std::string statuses_;
};

void CheckAgainstModel(const TSectorMap &map, const TModel &model, TFuzzInput &probes)
{
    FUZZ_CHECK(map.Sectors() == model.Sectors());
    for (std::int64_t i = -1; i <= model.Sectors(); ++i)
        FUZZ_CHECK(map.Status(i) == model.Status(i));
    CheckWellFormed(map);
    const std::int64_t span = model.Sectors() + 4;
    const std::int64_t from = probes.Byte() % span - 2, to = from + probes.Byte() % span;
    for (const char status : {TSectorMap::kGood, TSectorMap::kBad, TSectorMap::kUntried})
        FUZZ_CHECK(map.Count(status, from, to) == model.Count(status, from, to));
    FUZZ_CHECK(map.NextNotGood(from) == model.NextNotGood(from));
}

void SpeltMap(TFuzzInput &input)
{
    TFuzzInput edits(input.Take(input.Byte() % 32 * 4));
    const TSpeltMap spelt = SpellMap(input);
    TSectorMap map;
    try {
        map = TSectorMap::Parse(spelt.Text);
    } catch (const EMapError &e) {
        std::fprintf(stderr, "refused: %s\n%s\n", e.what(), spelt.Text.substr(0, 2000).c_str());
        FUZZ_CHECK(!"a map spelt the way ddrescue's reader takes is read");
    }
    FUZZ_CHECK(map.Layout() == spelt.Layout);
    TBlocks expected;
    std::int64_t at = 0;
    for (const TSpeltBlock &block : spelt.Blocks) {
        const char status = ReadStatus(block.Status);
        if (!expected.empty() && std::get<2>(expected.back()) == status)
            std::get<1>(expected.back()) += block.Sectors;
        else
            expected.emplace_back(at, at + block.Sectors, status);
        at += block.Sectors;
    }
    FUZZ_CHECK(BlocksOf(map) == expected);
    FUZZ_CHECK(map.Sectors() == at);
    CheckWellFormed(map);
    CheckRoundTrip(map);

    // Edits, where a model sector by sector stays small.
    if (map.Sectors() > 8192)
        return;
    TModel model(map);
    while (!edits.Empty()) {
        const std::uint8_t op = edits.Byte();
        const std::int64_t span = model.Sectors() + 8;
        const std::int64_t a = edits.Byte() % span - 1, b = a + edits.Byte() % 16;
        const char status = "+-?"[op / 4 % 3];
        switch (op % 4) {
        case 0:
            map.Set(a, status);
            if (a >= 0)
                model.SetRange(a, a + 1, status);
            break;
        case 1:
            map.SetRange(a, b, status);
            model.SetRange(a, b, status);
            break;
        case 2:
            map.UntryGoodFrom(a);
            model.UntryGoodFrom(a);
            break;
        default:
            map.Extend(b);
            model.Extend(b);
            break;
        }
        CheckAgainstModel(map, model, edits);
    }
    CheckRoundTrip(map);
}

void AnyText(TFuzzInput &input)
{
    const std::string_view text = input.Rest();
    TSectorMap map;
    try {
        map = TSectorMap::Parse(text);
    } catch (const EMapError &) {
        return;
    }
    CheckWellFormed(map);
    CheckRoundTrip(map);
}

void AnyName(std::string_view name)
{
    std::uint32_t head = 0, track = 0;
    const bool expected = TrackOfNameOracle(name, head, track);
    std::int32_t h = -1, t = -1;
    FUZZ_CHECK(TrackOfFileName(std::string(name), h, t) == expected);
    if (expected) {
        FUZZ_CHECK(h == static_cast<std::int32_t>(head) && t == static_cast<std::int32_t>(track));
        std::string spelt = TrackFileName(h, t);
        FUZZ_CHECK(spelt.size() == name.size());
    }
}

// A folder of files the input picks, in "maps" under the target's own directory.
struct TFolder {
    TRangeSpan range;
    std::string picked; // a name to open the folder's maps by
};

std::string OddName(TFuzzInput &input)
{
    static constexpr std::string_view kChars = "0123456789aAbBfF_.trkTRKmapMAP-x ";
    std::string name;
    for (int n = input.Byte() % 16; n > 0; --n)
        name += kChars[input.Byte() % kChars.size()];
    return name == "." || name == ".." || name.empty() ? std::string("x") : name;
}

std::string Lowered(std::string name)
{
    for (char &c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

TFolder MakeFolder(TFuzzInput &input, const fs::path &dir)
{
    TFolder folder;
    TRangeSpan &range = folder.range;
    const std::uint8_t large = input.Byte();
    range.Head = input.Byte() % 3;
    range.FirstTrack = large & 1 ? INT32_MAX - 3 : input.Byte() % 4;
    range.LastTrack = std::min<std::int64_t>(INT32_MAX, std::int64_t{range.FirstTrack} + input.Byte() % 4);
    range.FirstSector = input.Byte() % 16;
    range.EndSector = large & 2 ? INT32_MAX : range.FirstSector + input.Byte() % 32;
    fs::create_directory(dir);
    for (int files = input.Byte() % 8; files > 0 && !input.Empty(); --files) {
        const std::uint8_t kind = input.Byte();
        const std::int32_t head = kind & 1 ? range.Head : input.Byte() % 3;
        const std::int32_t track = static_cast<std::int32_t>(
            std::min<std::int64_t>(INT32_MAX, std::int64_t{range.FirstTrack} + input.Byte() % 6));
        const std::string trackName = TrackFileName(head, track);
        std::string name;
        switch (kind / 2 % 6) {
        case 0: name = trackName; break;
        case 1: name = MapFileName(trackName); break;
        case 2: name = Lowered(trackName); break;
        case 3: name = Lowered(MapFileName(trackName)); break;
        case 4: name = MapFileName(trackName) + ".tmp"; break;
        default: name = OddName(input); break;
        }
        if (folder.picked.empty())
            folder.picked = name;
        const fs::path path = dir / name;
        std::error_code error;
        if (fs::exists(fs::symlink_status(path, error)))
            continue;
        const std::uint8_t content = input.Byte();
        switch (content % 8) {
        case 0:
            fs::create_directory(path, error);
            break;
        case 1:
            ::mkfifo(path.c_str(), 0600);
            break;
        case 2: case 3: {
            // A map of the layout the range gives that track, or of another one now and then.
            TMapLayout layout{track, head, range.FirstSectorOf(track)};
            if (content & 0x10)
                layout.FirstSector += 1;
            TFuzzInput part(input.Take(input.Byte() % 64));
            std::ofstream(path, std::ios::binary) << SpellMap(part, layout).Text;
            break;
        }
        case 4: {
            std::ofstream(path, std::ios::binary) << input.Take(input.Byte());
            break;
        }
        default: {
            // A track file of some sectors and now and then a part of one, or gigabytes, unwritten
            // (as a map's name, larger than any map).
            std::int64_t bytes = (input.Byte() % 48) * TSectorMap::kSectorSize + (content & 0x10 ? input.Byte() : 0);
            if (content & 0x20)
                bytes = (bytes % 4096 + 1) << 31;
            std::ofstream(path, std::ios::binary).flush();
            fs::resize_file(path, static_cast<std::uintmax_t>(bytes), error);
            break;
        }
        }
    }
    if (input.Byte() & 1)
        folder.picked = TrackFileName(range.Head, range.FirstTrack);
    return folder;
}

// The bytes a track file holds; 0 when it is no regular file.
std::int64_t FileBytes(const fs::path &path)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)))
        return 0;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void CheckSurvey(const TFolder &folder, const fs::path &dir)
{
    const TRangeSpan &range = folder.range;
    const TTrackSurvey survey = SurveyTrackFiles(range, dir.string());
    std::int64_t sectors = 0;
    std::int32_t previous = -1;
    bool first = true;
    for (const TExistingTrack &file : survey.Files) {
        FUZZ_CHECK(file.Track >= range.FirstTrack && file.Track <= range.LastTrack);
        FUZZ_CHECK(first || file.Track > previous);
        FUZZ_CHECK(file.FileName == TrackFileName(range.Head, file.Track));
        first = false;
        previous = file.Track;
        if (!file.Problem.empty())
            continue;
        const std::int32_t firstSector = range.FirstSectorOf(file.Track);
        FUZZ_CHECK(file.Map.Layout() == (TMapLayout{file.Track, range.Head, firstSector}));
        const std::int64_t own = std::max<std::int64_t>(0, std::int64_t{range.EndSector} - firstSector + 1);
        FUZZ_CHECK(file.Map.Sectors() >= own);
        const std::int64_t bytes = FileBytes(dir / file.FileName);
        file.Map.VisitBlocks(0, file.Map.Sectors(), [&](std::int64_t, std::int64_t end, char status) {
            FUZZ_CHECK(status != TSectorMap::kGood || end * TSectorMap::kSectorSize <= bytes);
        });
        CheckWellFormed(file.Map);
        sectors += own;
    }
    FUZZ_CHECK(survey.Good + survey.Bad + survey.Untried == sectors);
}

void CheckPicture(const TFolder &folder, const fs::path &dir)
{
    TRangeMap picture;
    try {
        picture = RangeMapFromFolder((dir / folder.picked).string());
    } catch (const std::runtime_error &) {
        return; // a pick of no read job's naming, a map that cannot be used: refused, and said why
    }
    const TRangeSpan &span = picture.Span();
    FUZZ_CHECK(picture.Good() >= 0 && picture.Bad() >= 0 && picture.Untried() >= 0);
    // No sector past the end of its track file is good.
    std::int64_t held = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::int32_t head = 0, track = 0;
        const std::string name = entry.path().filename().string();
        if (!TrackOfFileName(name, head, track) || head != span.Head || name != TrackFileName(head, track))
            continue;
        const std::int64_t fileSectors = FileBytes(entry.path()) / TSectorMap::kSectorSize;
        held += fileSectors;
        const std::int64_t from = std::int64_t{span.FirstSectorOf(track)} + fileSectors;
        for (std::int64_t sector = from; sector < from + 16 && sector <= span.EndSector; ++sector)
            FUZZ_CHECK(picture.Status(track, static_cast<std::int32_t>(sector)) != TSectorMap::kGood);
    }
    FUZZ_CHECK(picture.Good() <= held);
}

void Folder(TFuzzInput &input)
{
    const fs::path dir = fs::current_path() / "maps";
    const TFolder folder = MakeFolder(input, dir);
    for (const fs::directory_entry &entry : fs::directory_iterator(dir))
        AnyName(entry.path().filename().string());
    CheckSurvey(folder, dir);
    CheckPicture(folder, dir);
    EmptyWorkDir();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    EnterOwnWorkDir(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    switch (input.Byte() % 4) {
    case 0:
        SpeltMap(input);
        break;
    case 1:
        AnyText(input);
        break;
    case 2:
        Folder(input);
        break;
    default:
        AnyName(input.Rest());
        break;
    }
    return 0;
}
