// SPDX-License-Identifier: MIT
#include "transfer/JobSetup.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Checks how seven typed fields become a job plan and how a plan arms a job. PlanRead and
// PlanWrite turn the text into a range or throw with the message a user would read,
// CheckSourceData compares a write's source with its plan, and StartRead and StartWrite put the
// plan into the job state. The fields run start track, end track, head, start sector, end sector,
// bytes, buffer. Tracks, head and sectors are hexadecimal, while a write's bytes and buffer are
// decimal. These initial fields make a valid job of one sector, which other tests vary.
TJobFields Initial()
{
    return {"0", "0", "0", "0", "0", "512", "0"};
}

// The part of a plan that reads and writes share, ordered so that a case fits in one brace list.
// sectorsLeft counts the whole range, not just the first track.
struct Range {
    std::int32_t curTrack, endTrack, head, curSector, endSector, trackCount, sectorsLeft;
};

// The context names the table row, since a failure here would otherwise report just a line of this
// helper.
void ExpectRange(const TJobPlan &plan, const Range &r, const std::string &context)
{
    EXPECT_EQ(plan.CurTrack, r.curTrack) << context;
    EXPECT_EQ(plan.EndTrack, r.endTrack) << context;
    EXPECT_EQ(plan.HeadNo, r.head) << context;
    EXPECT_EQ(plan.CurSector, r.curSector) << context;
    EXPECT_EQ(plan.EndSector, r.endSector) << context;
    EXPECT_EQ(plan.TrackCount, r.trackCount) << context;
    EXPECT_EQ(plan.SectorsLeft, r.sectorsLeft) << context;
}

// An accepted plan gives an empty string, so a case that should have been refused fails by not
// matching its message.
std::string Refusal(const TJobFields &fields, bool write)
{
    try {
        write ? PlanWrite(fields) : PlanRead(fields);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(JobSetup, FieldsGiveTheRecordBothJobsUse)
{
    struct Case {
        const char *name;
        TJobFields fields;
        Range range;
    };
    // The first track runs from the start sector to the end sector, later ones from 0 to the end
    // sector. Sectors 5 to 9 on tracks 0 to 1 give 5 + 10 = 15; sectors 2 to 3 give 2 + 4 = 6. A
    // to FF on one track gives F6.
    const Case cases[] = {
        {"initial fields", Initial(), {0, 0, 0, 0, 0, 1, 1}},
        {"three whole tracks", {"0", "2", "0", "0", "3F", "512", "0"}, {0, 2, 0, 0, 0x3F, 3, 192}},
        {"start mid-track: later tracks start at 0", {"0", "1", "0", "5", "9", "512", "0"}, {0, 1, 0, 5, 9, 2, 15}},
        {"tracks 0-1, sectors 2-3: six sectors", {"0", "1", "0", "2", "3", "512", "0"}, {0, 1, 0, 2, 3, 2, 6}},
        {"lower case and spaces", {" 1a ", "1A", "1", "a", "ff", "512", "0"}, {0x1A, 0x1A, 1, 0xA, 0xFF, 1, 0xF6}},
        {"largest address", {"7FFFFFFF", "7FFFFFFF", "0", "0", "0", "512", "0"}, {INT32_MAX, INT32_MAX, 0, 0, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        ExpectRange(PlanRead(c.fields), c.range, c.name);
        ExpectRange(PlanWrite(c.fields), c.range, c.name);
    }
}

TEST(JobSetup, ReadUsesTheBufferTextAsTypedAndWriteMultipliesItBy200)
{
    TJobFields fields = Initial();
    EXPECT_EQ(PlanRead(fields).BufferCmd, "B0,0");
    EXPECT_EQ(PlanWrite(fields).UCmdArg, "0");
    EXPECT_EQ(PlanWrite(fields).ByteCount, 512);

    // A read passes the text on without parsing it, so letters are accepted here; a write refuses
    // the same text.
    fields.Buffer = "abc";
    EXPECT_EQ(PlanRead(fields).BufferCmd, "Babc,abc");
    // The sign is kept: -1 gives -200 and is not refused.
    for (const auto &[buffer, arg] : {std::pair{"1", "200"}, {"3", "600"}, {"2", "400"}, {"-1", "-200"}}) {
        fields.Buffer = buffer;
        EXPECT_EQ(PlanWrite(fields).UCmdArg, arg) << buffer;
    }
}

TEST(JobSetup, RefusesWhatWouldAimTheJobElsewhere)
{
    struct Case {
        const char *name;
        TJobFields fields;
        bool write;
        std::string message;
    };
    // Changes one field of a valid set through a member pointer, so the refusal can come from
    // nothing but that field.
    auto with = [](auto member, const char *text) {
        TJobFields f = Initial();
        f.*member = text;
        return f;
    };
    // The tail starts with the quote that closes the typed text, which the message repeats
    // untrimmed, spaces included.
    const std::string notHex = "\" is not a hexadecimal number of 1 to 8 digits up to 7FFFFFFF";
    // Leading zeros count as digits, so 000000001 is refused although its value is 1. Tracks 0 to
    // 7FFFFFFF with one sector each make 2147483648 sectors, one more than the limit. 20000000
    // does parse as an integer, so it gets the range message and not the one for invalid text.
    const Case cases[] = {
        {"non-hex start track", with(&TJobFields::Track, "1g"), false, "Start track \"1g" + notHex},
        {"empty end track", with(&TJobFields::EndTrack, ""), false, "End track \"" + notHex},
        {"spaces only head", with(&TJobFields::Head, "  "), true, "Head \"  " + notHex},
        {"negative start sector", with(&TJobFields::StartSector, "-1"), false, "Start sector \"-1" + notHex},
        {"nine digits", with(&TJobFields::EndSector, "000000001"), false, "End sector \"000000001" + notHex},
        {"above 7FFFFFFF", with(&TJobFields::EndSector, "80000000"), true, "End sector \"80000000" + notHex},
        {"inner space", with(&TJobFields::Track, "1 2"), false, "Start track \"1 2" + notHex},
        {"start track above end", {"3", "2", "0", "0", "0", "512", "0"}, false,
         "The start track 00003 is above the end track 00002"},
        {"start sector above end", {"0", "0", "0", "5", "4", "512", "0"}, true,
         "The start sector 005 is above the end sector 004"},
        {"count beyond 31 bits", {"0", "7FFFFFFF", "0", "0", "0", "512", "0"}, false,
         "The range holds 2147483648 sectors, more than one job can count (2147483647)"},
        {"read buffer with a carriage return", with(&TJobFields::Buffer, "0\r1"), false,
         "Buffer \"0\r1\" holds a control character"},
        {"write buffer not decimal", with(&TJobFields::Buffer, "abc"), true, "'abc' is not a valid integer value"},
        {"write buffer empty", with(&TJobFields::Buffer, ""), true, "'' is not a valid integer value"},
        {"write buffer too large", with(&TJobFields::Buffer, "20000000"), true, "Buffer 20000000 is out of range"},
        {"bytes above a sector", with(&TJobFields::Bytes, "513"), true, "Bytes 513 is not from 1 to 512"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Refusal(c.fields, c.write), c.message) << c.name;
}

TEST(JobSetup, WriteNeedsSourceDataForEverySector)
{
    // Two sectors on track 0 and four on track 1 make six, which need 3072 bytes. That exact size
    // is accepted and one byte less is refused.
    const TJobPlan plan = PlanWrite({"0", "1", "0", "2", "3", "512", "0"});
    EXPECT_EQ(SourceBytesNeeded(plan), 6 * 512);
    EXPECT_NO_THROW(CheckSourceData(plan, 6 * 512));
    try {
        CheckSourceData(plan, 6 * 512 - 1);
        ADD_FAILURE() << "accepted short source";
    } catch (const ESetupError &e) {
        EXPECT_STREQ(e.what(), "The source data holds 3071 bytes, but 6 sectors need 3072 bytes");
    }
}

TEST(JobSetup, ArmingTakesThePlanOnlyWhenEverythingSucceeded)
{
    // Declared before the job and so destroyed after it, once the job's track writer is gone.
    TScratchFolder folder; // the read makes its first track's file and map where it runs
    TJobState job;
    // The mode is set by hand, so that EndJob has a running job to end without one being started.
    job.JobMode = 2;
    job.SourceData = "old";
    EndJob(job);
    EXPECT_EQ(job.JobMode, 0);

    TJobPlan plan = PlanRead({"1F4", "1F5", "1", "0", "0", "512", "0"});
    // Has to come before StartRead, because the track file's name is relative and lands in the
    // current folder.
    folder.Enter();
    StartRead(job, plan);
    EXPECT_EQ(job.JobMode, 1);
    EXPECT_EQ(job.JobStep, 1);
    // The name comes from the plan's head 1 and start track 1F4.
    EXPECT_EQ(job.TrackWriter.FileName(), "01_01F4.trk");
    EXPECT_TRUE(job.TrackWriter.IsOpen());

    // The write is armed over the running read with no EndJob between them, so its mode and data
    // must replace what the read left. Buffer 2 becomes the argument 400.
    StartWrite(job, PlanWrite({"0", "0", "0", "0", "0", "512", "2"}), std::string(512, 'x'));
    EXPECT_EQ(job.JobMode, 2);
    EXPECT_EQ(job.UCmdArg, "400");
    EXPECT_EQ(job.DataOffset, 0);
    EXPECT_EQ(job.SourceData.size(), 512u);
}
