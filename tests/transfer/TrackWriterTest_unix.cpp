// SPDX-License-Identifier: MIT
// The track writer when the system refuses a sector's bytes: a track file that is a link to a
// device on which every write fails (the full device), which only a POSIX system offers.
#include "ReadDriver.h"

#include "transfer/JobFiles.h"
#include "transfer/SectorMap.h"
#include "transfer/TrackWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

using TrackWriterOnFullDevice = TOwnFolder;

} // namespace

// The first sector's write fails wherever it is made, on the job's thread or the writer's: the
// wait for it says so, the failure names the file and the system's reason, what follows is
// dropped, and no map on disk names a sector of it.
TEST_F(TrackWriterOnFullDevice, RefusedSectorIsAFailureAndNoMapNamesIt)
{
    std::filesystem::create_symlink("/dev/full", "00_0000.trk");
    const std::string expected = std::string("Cannot write track file 00_0000.trk: ") + std::strerror(ENOSPC);
    TTrackWriter writer;
    writer.OpenTrack("00_0000.trk", TSectorMap({0, 0, 0}, 3), false);
    ASSERT_TRUE(writer.WaitCommitted()) << writer.Failure();

    writer.StoreSector(0, SectorBytes(0), TSectorMap::kGood);
    EXPECT_FALSE(writer.WaitSectorStored());
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.Failure(), expected);
    writer.StoreSector(1, SectorBytes(1), TSectorMap::kGood);
    EXPECT_FALSE(writer.WaitSectorStored()) << "dropped after the failure";
    EXPECT_FALSE(writer.WaitCommitted());

    const TTrackWriter::TOutcome outcome = writer.Finish();
    EXPECT_EQ(outcome.Failure, expected);
    EXPECT_EQ(outcome.Lost, 2);
    const TSectorMap map = TSectorMap::Parse(Contents(MapFileName("00_0000.trk")));
    EXPECT_EQ(map.Count(TSectorMap::kUntried, 0, 3), 3) << "the map names none of them";
    EXPECT_TRUE(std::filesystem::is_symlink("00_0000.trk"));

    // The writer's next job starts failure-free.
    std::filesystem::remove("00_0000.trk");
    writer.OpenTrack("00_0000.trk", TSectorMap({0, 0, 0}, 3), false);
    writer.StoreSector(0, SectorBytes(0), TSectorMap::kGood);
    EXPECT_TRUE(writer.WaitSectorStored());
    EXPECT_EQ(writer.Finish().Failure, "");
    EXPECT_EQ(Contents("00_0000.trk"), SectorBytes(0));
}
