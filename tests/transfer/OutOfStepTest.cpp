// SPDX-License-Identifier: MIT
// A job out of step with the drive goes back to the start of its sector; three times in a row
// on one sector are too many.
#include "ReadDriver.h"

#include "transfer/Dispatcher.h"
#include "transfer/JobSetup.h"
#include "transfer/JobStart.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TJobState WriteJob()
{
    TJobState job;
    StartWrite(job, PlanWrite({"0", "0", "0", "0", "3", "512", "0"}), std::string(4 * 512, '\x5B'));
    return job;
}

} // namespace

TEST(OutOfStep, ThreeStepsBackInARowOnOneSectorPauseAReadOrStopAWrite)
{
    TJobState job = WriteJob();
    std::string reply;
    job.JobStep = 6; // a data byte of sector 1 just went out
    job.CurSector = 1;
    job.DataOffset = 512;
    job.ByteIndex = 0x20;
    EXPECT_TRUE(HeardWrong(job, "5A"));
    EXPECT_FALSE(HeardWrong(job, "")) << "a prompt alone is no byte heard wrong";
    EXPECT_FALSE(HeardWrong(job, "LED:000000CE"));
    EXPECT_EQ(HeardWrongText(job, "5A"), "The drive heard byte 01E of track 00000 head 0 sector 001 as 5A, not 5B");

    for (int time = 1; time <= 3; ++time) {
        job.JobStep = 6;
        const TStepBack back = StepBack(job, reply, "why", "5A", true);
        EXPECT_EQ(job.CurSector, 1);
        EXPECT_EQ(job.JobStep, 1) << "back at the sector's seek";
        if (time < 3) {
            EXPECT_EQ(back.What, TStepBack::TWhat::Again);
            EXPECT_EQ(back.Text, "why: the write job writes track 00000 head 0 sector 001 again");
            EXPECT_EQ(job.JobMode, 2);
        } else {
            EXPECT_EQ(back.What, TStepBack::TWhat::Stop);
            EXPECT_EQ(job.JobMode, 0);
        }
    }

    TJobState read; // a read job's position alone: no track files
    read.JobMode = 1;
    read.EndSector = 3;
    read.JobStep = 4;
    read.LastRead = 2;
    read.CurSector = 3;
    read.Answer.Expect("B0,0");
    EXPECT_NE(NoteOutOfStep(read, ""), "");
    EXPECT_EQ(NoteOutOfStep(read, ""), "") << "said once while out of step";
    EXPECT_EQ(StepBack(read, reply, "Back in step", "", false).What, TStepBack::TWhat::Again);
    EXPECT_FALSE(read.OutOfStep);
    read.JobStep = 4;
    read.CurSector = 3;
    EXPECT_EQ(StepBack(read, reply, "Back in step", "", false).What, TStepBack::TWhat::Again);
    read.JobStep = 4;
    read.LastRead = 3; // another sector: the count starts again
    read.CurSector = 4;
    EXPECT_EQ(StepBack(read, reply, "Back in step", "", false).What, TStepBack::TWhat::Again);
    for (int time = 2; time <= 3; ++time) {
        read.JobStep = 4;
        read.CurSector = 4;
        const TStepBack back = StepBack(read, reply, "Back in step", "x>", false);
        EXPECT_EQ(back.What, time < 3 ? TStepBack::TWhat::Again : TStepBack::TWhat::Pause);
        if (time == 3) {
            EXPECT_EQ(back.Text, "Paused: the drive's answers at track 00000 head 0 sector 003 were out of step 3 times "
                                 "in a row; it last sent \"x>\"");
        }
    }
}

// A step back while a sector is read back, then another rewind before that read back has begun
// again (the pause after the third step back, and its resume): the job reads the sector back
// from its seek, and goes on with the range after it. Rewound to the next sector's seek instead,
// a read back is skipped, and after the range's last sector the job writes on past the range
// for as long as the source file lasts.
TEST(OutOfStep, ReadBackRewoundTwiceIsStillReadBack)
{
    for (const int sector : {2, 3}) {
        SCOPED_TRACE(sector == 3 ? "the range's last sector" : "a sector before the last");
        std::string source;
        for (int n = 0; n < 4; ++n) // two sectors more than the range takes
            source += SectorBytes(n);
        TJobState job;
        StartWrite(job, PlanWriteJob({"0", "0", "0", "2", "3", "512", "1"}, {true, false}), source);
        TReadHost host;
        std::string reply;
        // One prompt, the drive's answer to the item sent last without an error.
        const auto prompt = [&] {
            host.sent.clear();
            Raspred(job, reply, host);
            if (!host.sent.empty() && host.sent.back() == job.BufferCmd)
                reply = Dump(SectorBytes(job.VerifySector - 2));
        };
        const std::string write = "w," + HexText(sector, 3) + ",1";
        for (int n = 0; n < 4000 && job.JobMode != 0 && (host.sent.empty() || host.sent.back() != write); ++n)
            prompt();
        ASSERT_EQ(host.sent, std::vector<std::string>{write});
        prompt(); // the write answered: its read back's seek
        prompt(); // its read command
        EXPECT_EQ(host.sent, std::vector<std::string>{"r," + HexText(sector, 3) + ",1"});

        EXPECT_EQ(StepBack(job, reply, "Back in step", "", false).Text,
                  "Back in step: the write job reads track 00000 head 0 sector " + HexText(sector, 3) + " back again");
        EXPECT_EQ(RewindToSectorStart(job, reply), "the write job reads track 00000 head 0 sector "
                                                       + HexText(sector, 3) + " back again");
        std::vector<std::string> after;
        for (int n = 0; n < 4000 && job.JobMode != 0; ++n) {
            prompt();
            after.insert(after.end(), host.sent.begin(), host.sent.end());
        }
        EXPECT_EQ(after.at(0), "s00000,0");
        EXPECT_EQ(after.at(1), "r," + HexText(sector, 3) + ",1");
        const auto writes = std::count_if(after.begin(), after.end(), [](const std::string &item) {
            return item.rfind("w,", 0) == 0;
        });
        EXPECT_EQ(writes, sector == 3 ? 0 : 1);
        EXPECT_EQ(std::count(after.begin(), after.end(), "s00001,0"), 0) << "nothing past the range";
        EXPECT_EQ(job.SectorsVerified, 2);
        EXPECT_EQ(host.messages, std::vector<std::string>{"Good write"});
    }
}
