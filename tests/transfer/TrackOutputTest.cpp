// SPDX-License-Identifier: MIT
// The order of a read job's file writes, made visible by writes that fail: a sector map never
// gets ahead of its track file, and no track file is emptied before its new map is in place.
#include "ReadDriver.h"

#include "transfer/JobSetup.h"

#include "common/MapCheck.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace {

using TrackOutput = TOwnFolder;

} // namespace

TEST_F(TrackOutput, TrackFileIsNotEmptiedWhenItsNewMapCannotBeWritten)
{
    std::ofstream("00_0000.trk", std::ios::binary) << std::string(1024, 'k');
    fs::create_directory("00_0000.trk.map.tmp"); // where the new map would be written first
    try {
        StartRead(job_, PlanRead({"0", "0", "0", "0", "3", "512", "0"}));
        ADD_FAILURE() << "armed without a map";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("00_0000.trk.map.tmp"), std::string::npos) << e.what();
    }
    EXPECT_EQ(job_.JobMode, 0);
    EXPECT_EQ(Contents("00_0000.trk"), std::string(1024, 'k'));
}

#ifndef _WIN32
// The third sector's bytes fail on the writer's thread: the job ends at that sector's store,
// naming the file and the reason, and neither the map nor the log calls the sector stored.
TEST_F(TrackOutput, MapNeverClaimsASectorWhoseBytesDidNotReachTheFile)
{
    StartRead(job_, PlanRead({"0", "0", "0", "0", "3", "512", "0"}));
    const std::string a(512, 'a'), b(512, 'b'), c(512, 'c');
    ReadSector(a);
    ReadSector(b);

    // Files of this process may grow to two sectors, no more: the third sector's bytes fail.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string failure;
    try {
        ReadSector(c);
        ADD_FAILURE() << "the job went on";
    } catch (const std::runtime_error &e) {
        failure = e.what();
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failure, "Cannot write track file 00_0000.trk: File too large; the read job stopped with 2 sectors stored");
    EXPECT_EQ(job_.JobMode, 0);
    EXPECT_EQ(Contents("00_0000.trk"), a + b);
    ExpectMap(QString::fromStdString((dir_ / "00_0000.trk.map").string()), {}, {2, 3});
    EXPECT_EQ(Count(host_.log, "Ok\r\n"), 2) << "logged once stored, not before";
    const std::size_t sent = host_.sent.size();
    Raspred(job_, reply_, host_);
    EXPECT_EQ(host_.sent.size(), sent) << "the next prompt runs nothing";
}
#endif
