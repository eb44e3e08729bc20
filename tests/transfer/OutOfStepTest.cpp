// A job out of step with the drive goes back to the start of its sector; three times in a row
// on one sector are too many.
#include "transfer/Dispatcher.h"
#include "transfer/JobSetup.h"

#include <gtest/gtest.h>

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
