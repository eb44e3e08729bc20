// SPDX-License-Identifier: MIT
// The picture of a range made from the maps in a folder (Open Maps, Export Image's picked map):
// its span and counts, whatever sizes the maps' blocks give, and what it refuses.
#include "transfer/JobFiles.h"
#include "transfer/RangeMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RangeMapFolder : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(testing::TempDir()) / ("range-map-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string &name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// A map's text by hand: its layout line, a status line and blocks of sectors, so that a block
// may be as large as a map file can say.
struct TBlockText {
    long long sectors;
    char status;
};

std::string MapText(TMapLayout layout, const std::vector<TBlockText> &blocks)
{
    std::string text = "# Holds track " + std::to_string(layout.Track) + " head " + std::to_string(layout.Head)
                       + " from sector " + std::to_string(layout.FirstSector) + " at offset 0, 512 bytes a sector\n"
                       + "0 ? 1\n";
    long long pos = 0;
    for (const TBlockText &block : blocks) {
        text += std::to_string(pos * 512) + " " + std::to_string(block.sectors * 512) + " " + block.status + "\n";
        pos += block.sectors;
    }
    return text;
}

} // namespace

TEST_F(RangeMapFolder, SpansWhatItsMapsReachOrNamesTheMapThatReachesTooFar)
{
    constexpr long long kMax = 0x7FFFFFFF;
    struct TMapFile {
        std::string name;
        TMapLayout layout;
        std::vector<TBlockText> blocks;
        std::int64_t trackBytes; // the track file's length
        std::uintmax_t mapBytes = 0; // the map file's length, zeros after the text; 0: the text's
    };
    struct Case {
        const char *name;
        std::vector<TMapFile> maps;
        TRangeSpan span; // when accepted
        std::int64_t good, bad;
        std::string refusal; // empty: accepted
    };
    const Case cases[] = {
        {"a track's sectors to the last one there can be, one block each",
         {{"01_0002.trk", {2, 1, 5}, {{4, '+'}, {kMax - 5 - 4 + 1, '-'}}, 4 * 512}},
         {2, 2, 1, 5, 0x7FFFFFFF}, 4, kMax - 5 - 4 + 1, {}},
        {"a block reaching one sector further",
         {{"01_0002.trk", {2, 1, 5}, {{4, '+'}, {kMax - 5 - 4 + 2, '-'}}, 4 * 512}},
         {}, 0, 0, "The sector map 01_0002.trk.map reaches past sector 7FFFFFFF, the last a track can have"},
        {"a block of 2^54 - 1 sectors, as large as a map can say",
         {{"01_0000.trk", {0, 1, 0}, {{(1LL << 54) - 1, '?'}}, 0}},
         {}, 0, 0, "The sector map 01_0000.trk.map reaches past sector 7FFFFFFF, the last a track can have"},
        {"the first track and the last there can be: 2^31 tracks",
         {{"01_0000.trk", {0, 1, 0}, {{2, '+'}}, 2 * 512}, {"01_7FFFFFFF.trk", {0x7FFFFFFF, 1, 0}, {{3, '-'}}, 0}},
         {0, 0x7FFFFFFF, 1, 0, 2}, 2, 3, {}},
        {"a map file larger than any track's map, not read",
         {{"01_0001.trk", {1, 1, 0}, {{6, '+'}}, 6 * 512, (std::uintmax_t{1} << 30) + 1}},
         {}, 0, 0, "The sector map 01_0001.trk.map is larger than 1 GiB, more than any track's map"},
        {"good past the end of its track file",
         {{"01_0001.trk", {1, 1, 0}, {{6, '+'}}, 2 * 512 + 100}},
         {1, 1, 1, 0, 5}, 2, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &entry : fs::directory_iterator(dir_))
            fs::remove_all(entry.path());
        for (const TMapFile &map : c.maps) {
            std::ofstream(Path(MapFileName(map.name)), std::ios::binary) << MapText(map.layout, map.blocks);
            std::ofstream(Path(map.name), std::ios::binary);
            fs::resize_file(Path(map.name), static_cast<std::uintmax_t>(map.trackBytes));
            if (map.mapBytes > 0)
                fs::resize_file(Path(MapFileName(map.name)), map.mapBytes);
        }
        try {
            const TRangeMap picture = RangeMapFromFolder(Path(c.maps.front().name));
            EXPECT_TRUE(c.refusal.empty()) << "accepted";
            EXPECT_EQ(picture.Span(), c.span);
            EXPECT_EQ(picture.Good(), c.good);
            EXPECT_EQ(picture.Bad(), c.bad);
            EXPECT_EQ(picture.Untried(), c.span.Sectors() - c.good - c.bad);
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(e.what(), c.refusal);
        }
    }
}

// The count of each status over the range: a track never set is untried throughout, a sector
// set twice counts once as its last status, and the five counts cover the range.
TEST(RangeMapCount, CountsEachStatusOverTheRange)
{
    TRangeMap map({3, 6, 0, 2, 9}); // track 3 from sector 2, tracks 4 to 6 from 0: 38 sectors
    map.Set(3, 2, '+');
    map.Set(3, 3, '*');
    map.Set(3, 3, '/');
    map.Set(4, 0, '-');
    map.Set(4, 9, '*');
    map.Set(6, 5, '+');
    map.Set(3, 0, '+'); // before the first track's first sector: outside the range
    map.Set(7, 0, '-');
    struct {
        char status;
        std::int64_t sectors;
    } const cases[] = {{'+', 2}, {'*', 1}, {'/', 1}, {'-', 1}, {'?', 33}};
    std::int64_t all = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(map.Count(c.status), c.sectors) << c.status;
        all += map.Count(c.status);
    }
    EXPECT_EQ(all, map.Span().Sectors());
    EXPECT_EQ(map.Count(TSectorMap::kGood), map.Good());
    EXPECT_EQ(TRangeMap({0, 1, 0, 0, 7}).Count(TSectorMap::kUntried), 16) << "nothing set: all untried";
}
