// SPDX-License-Identifier: MIT
// What the sector maps of a folder hold: each map's sectors and areas of every status, the
// good sectors whose bytes its track file lacks, and the maps that cannot be read, named.
#include "transfer/FolderStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FolderStatus : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(testing::TempDir()) / ("folder-status-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // A map of that layout whose sectors have the statuses of the text, one character a sector
    // ('u' for untried: no run of question marks in a literal), and, unless its size is given,
    // a track file of every sector.
    void MapAndTrack(const std::string &trackFile, int track, int head, int firstSector, std::string statuses,
                     long long trackFileSectors = -1) const
    {
        std::replace(statuses.begin(), statuses.end(), 'u', '?');
        std::string text = "# Holds track " + std::to_string(track) + " head " + std::to_string(head) + " from sector "
                           + std::to_string(firstSector) + " at offset 0, 512 bytes a sector\n0 ? 1\n";
        for (std::size_t first = 0; first < statuses.size();) {
            std::size_t end = first;
            while (end < statuses.size() && statuses[end] == statuses[first])
                ++end;
            text += std::to_string(first * 512) + " " + std::to_string((end - first) * 512) + " " + statuses[first] + "\n";
            first = end;
        }
        Write(trackFile + ".map", text);
        if (trackFileSectors != 0)
            Write(trackFile, std::string(512 * (trackFileSectors < 0 ? statuses.size() : trackFileSectors), 'x'));
    }

    fs::path dir_;
};

struct TExpected {
    long long untried, good, nonTrimmed, nonScraped, bad;
};

void ExpectSectors(const TStatusCounts &counts, const TExpected &expected)
{
    EXPECT_EQ(counts.Untried.Sectors, expected.untried);
    EXPECT_EQ(counts.Good.Sectors, expected.good);
    EXPECT_EQ(counts.NonTrimmed.Sectors, expected.nonTrimmed);
    EXPECT_EQ(counts.NonScraped.Sectors, expected.nonScraped);
    EXPECT_EQ(counts.Bad.Sectors, expected.bad);
}

} // namespace

// Every status a map may carry, in maps of two heads given out of order; files of other names
// are none of the folder's maps.
TEST_F(FolderStatus, CountsEveryStatusMapByMapAndInAll)
{
    MapAndTrack("01_0003.trk", 3, 1, 0, "++--++??");
    MapAndTrack("00_0002.trk", 2, 0, 5, "+*uu//-+++-");
    MapAndTrack("00_0001.trk", 1, 0, 0, "++++");
    Write("notes.map", "no map");
    Write("00_0004.trk", "a track file without a map");
    Write("range.img.map", "# Mapfile\n0x0 + 1\n0x0 0x200 +\n");

    const TFolderStatus status = ReadFolderStatus(dir_.string());
    ASSERT_EQ(status.Maps.size(), 3u);
    EXPECT_EQ(status.Maps[0].MapName, "00_0001.trk.map");
    EXPECT_EQ(status.Maps[1].MapName, "00_0002.trk.map");
    EXPECT_EQ(status.Maps[2].MapName, "01_0003.trk.map");
    const TMapStatus &two = status.Maps[1];
    EXPECT_EQ(two.TrackFileName, "00_0002.trk");
    EXPECT_EQ(two.Track, 2);
    EXPECT_EQ(two.Head, 0);
    EXPECT_EQ(two.FirstSector, 5);
    ExpectSectors(two.Counts, {2, 4, 1, 2, 2});
    EXPECT_EQ(two.Counts.Good.Areas, 2);
    EXPECT_EQ(two.Counts.Bad.Areas, 2);
    EXPECT_EQ(two.Counts.Untried.Areas, 1);
    EXPECT_EQ(two.Counts.Sectors(), 11);
    EXPECT_FALSE(two.TrackFileMissing);
    EXPECT_EQ(two.GoodWithoutBytes, 0);
    ExpectSectors(status.Maps[2].Counts, {2, 4, 0, 0, 2});
    EXPECT_EQ(status.Maps[2].Counts.Good.Areas, 2);
    ExpectSectors(status.Total, {4, 12, 1, 2, 4});
    EXPECT_EQ(status.Total.Good.Areas, 5);
    EXPECT_EQ(status.Total.Sectors(), 23);
}

// Good sectors a track file does not reach have no bytes to show: they count as untried, in
// one area with the untried sectors beside them; a track file that is gone keeps none.
TEST_F(FolderStatus, GoodSectorsWithoutTheirBytesCountAsUntried)
{
    MapAndTrack("00_0000.trk", 0, 0, 0, "+++++uuu--", 3);
    MapAndTrack("00_0001.trk", 1, 0, 0, "++-+", 0);

    const TFolderStatus status = ReadFolderStatus(dir_.string());
    ASSERT_EQ(status.Maps.size(), 2u);
    const TMapStatus &cut = status.Maps[0];
    ExpectSectors(cut.Counts, {5, 3, 0, 0, 2});
    EXPECT_EQ(cut.Counts.Untried.Areas, 1);
    EXPECT_EQ(cut.GoodWithoutBytes, 2);
    EXPECT_FALSE(cut.TrackFileMissing);
    const TMapStatus &gone = status.Maps[1];
    EXPECT_TRUE(gone.TrackFileMissing);
    EXPECT_EQ(gone.GoodWithoutBytes, 3);
    ExpectSectors(gone.Counts, {3, 0, 0, 0, 1});
    EXPECT_EQ(gone.Counts.Untried.Areas, 2);
}

// A map that cannot be used is named with the reason; a folder without maps holds none.
TEST_F(FolderStatus, AMapThatCannotBeUsedIsNamed)
{
    EXPECT_TRUE(ReadFolderStatus(dir_.string()).Maps.empty());
    MapAndTrack("00_0001.trk", 1, 0, 0, "++");
    struct TCase {
        const char *what, *name, *text, *says;
    };
    const TCase cases[] = {
        {"not a map", "00_0002.trk.map", "hello\n", "The sector map 00_0002.trk.map cannot be used: "},
        {"another track's map", "00_0003.trk.map",
         "# Holds track 4 head 0 from sector 0 at offset 0, 512 bytes a sector\n0 ? 1\n0 512 +\n",
         "The sector map 00_0003.trk.map cannot be used: it holds track 00004 head 0"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.name, c.text);
        try {
            ReadFolderStatus(dir_.string());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0u) << error.what();
        }
        fs::remove(dir_ / c.name);
    }
    fs::create_directory(dir_ / "00_0005.trk.map");
    EXPECT_THROW(ReadFolderStatus(dir_.string()), std::runtime_error);
}
