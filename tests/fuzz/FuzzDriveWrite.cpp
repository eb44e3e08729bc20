// SPDX-License-Identifier: MIT
// A write job against the simulated drive, in-process, over a disk image of known bytes: the
// receive rules, the write's steps with Write Options' verify and skip-same, and the engine's
// handling of stray prompts and step backs (PromptWiring.h) on whatever the line and the drive do
// to the answers (DriveLine.h). The disk image is the judge (WriteOracle.h): once the job has
// ended, or the input has run out and the job was stopped, the image holds the source's bytes
// in every sector the job reports written and the bytes it had everywhere else. A run the drive
// did not disturb at all ends by itself with a good write, having left as they were exactly the
// sectors that already held their source bytes when skip-same is on.
//
// Input: 9 bytes choosing the run (DriveWriteChoice.h), then from the front one choice per item
// the drive answers (DriveLine.h), and from the back the size of each chunk delivered (0: all
// that waits); in a data stream, a choice or a size now and then. Once a stream runs out, the
// answers come plain and whole.

#include "AnswerDelivery.h"
#include "DriveLine.h"
#include "DriveWriteChoice.h"
#include "FuzzInput.h"
#include "FuzzTrace.h"
#include "LineHost.h"
#include "PromptWiring.h"
#include "WorkDir.h"
#include "WriteOracle.h"
#include "WriteSource.h"

#include "console/ReceiveRules.h"
#include "transfer/Dispatcher.h"
#include "transfer/JobSetup.h"
#include "transfer/JobStart.h"

#include "DiskImage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The simulated drive's platters: small, so that a job reaches past them now and then.
constexpr simdrive::Geometry kGeometry {4, 2, 8};
const char *const kImageName = "disk.img";

std::unique_ptr<simdrive::DiskImage> gImage;
std::string gFreshImage; // as made, and as every input finds it

std::string ImageBytes()
{
    std::ifstream in(kImageName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In place: the drive keeps the file open.
void RestoreImage()
{
    std::fstream out(kImageName, std::ios::binary | std::ios::in | std::ios::out);
    out.write(gFreshImage.data(), static_cast<std::streamsize>(gFreshImage.size()));
    FUZZ_CHECK(out.good());
}

// The program's side of the line: one job at a time on the range, as the engine runs it.
class TProgram {
public:
    TProgram(const TDriveWriteRun &choice, TFuzzInput &in, TDriveLine &line, std::uint64_t itemBound)
        : choice_(choice), in_(in), line_(line), itemBound_(itemBound), host_(line, "512"),
          wiring_(job_, replyText_, host_, [this] { Step(); }), target_(job_, wiring_)
    {
        host_.SetSendTap([this](const std::string &item) { NoteWrite(item); });
    }

    // Armed as the engine arms a write, run, and ended; what the job says it did.
    TWriteReport RunJob(const TJobPlan &plan, const std::string &source)
    {
        WriteJobStart(plan, source)(job_);
        failure_.clear();
        writesSent_.clear();
        wiring_.Arm();
        Deliver();
        if (job_.JobMode != 0)
            StopJobNow(job_, host_);
        EndJob(job_);
        const std::vector<std::string> boxes = host_.TakeBoxes();
        FUZZ_CHECK(boxes.size() <= 1);
        TWriteReport report;
        report.Written = job_.SectorsWritten;
        report.Verified = job_.SectorsVerified;
        report.Same = job_.SectorsSame;
        report.Verify = plan.VerifyWrites;
        report.SkipSame = plan.SkipSame;
        report.GoodWrite = !boxes.empty() && boxes.front() == "Good write";
        report.WritesSent = writesSent_;
        // A job that failed says so, and never that it went well.
        FUZZ_CHECK(!report.GoodWrite || failure_.empty());
        FUZZ_CHECK(boxes.empty() || report.GoodWrite);
        return report;
    }

    // Enter T before the next job, as korvane-cli does and the window's user does: a job stopped
    // at once may have left the drive in its data mode, which would take the level command the
    // job starts with for a bad data byte. What the drive still sends reaches the console with no
    // job running.
    void EnterT()
    {
        host_.SendRaw("\x1A");
        while (!line_.Quiet())
            rules_.Receive(line_.Take(0, false), choice_.Crlf, replyText_, target_);
    }

private:
    // A write's step raises when the drive refuses an item or a sector reads back otherwise: the
    // job has ended then.
    void Step()
    {
        try {
            ::Raspred(job_, replyText_, host_);
        } catch (const std::exception &error) {
            if (FuzzTracing())
                std::fprintf(stderr, "raised   %s\n", error.what());
            failure_ = error.what();
            FUZZ_CHECK(job_.JobMode == 0);
        }
    }

    void Deliver()
    {
        DeliverAnswers(choice_, {job_, line_, wiring_, target_, host_, rules_, replyText_, itemBound_, interrupted_},
                       [this] { return ChunkSize(); });
    }

    // The track of the seek sent last ("s<track>,<head>"), and the sector of each "w,<sector>,1".
    void NoteWrite(const std::string &item)
    {
        if (item.size() > 1 && item[0] == 's' && item.back() == '\r')
            seekTrack_ = static_cast<std::int32_t>(std::strtol(item.c_str() + 1, nullptr, 16));
        else if (item.rfind("w,", 0) == 0)
            writesSent_.insert({seekTrack_, static_cast<std::int32_t>(std::strtol(item.c_str() + 2, nullptr, 16))});
    }

    // The size of the next chunk delivered (0: all that waits). In a data stream, as for the
    // drive's choices (DriveLine.cpp), a size comes with a byte b, and the next 4 * (255 - b)
    // chunks are delivered whole.
    std::size_t ChunkSize()
    {
        if (!line_.InDataMode())
            return in_.ByteFromBack();
        if (wholeChunks_ > 0) {
            --wholeChunks_;
            return 0;
        }
        const std::uint8_t size = in_.ByteFromBack();
        wholeChunks_ = 4u * (255u - in_.ByteFromBack());
        return size;
    }

    const TDriveWriteRun &choice_;
    TFuzzInput &in_;
    TDriveLine &line_;
    const std::uint64_t itemBound_;
    TLineHost host_;
    TJobState job_;
    std::string replyText_;
    TPromptWiring wiring_;
    TLineTarget target_;
    TReceiveRules rules_;
    std::string failure_;      // what the job's last step that raised said
    bool interrupted_ = false; // the first job only
    std::uint32_t wholeChunks_ = 0;
    std::int32_t seekTrack_ = 0;
    std::set<std::pair<std::int32_t, std::int32_t>> writesSent_;
};

TJobPlan Plan(const TDriveWriteRun &choice, const TWriteOptions &options)
{
    try {
        return PlanWriteJob(choice.Fields(), options);
    } catch (const ESetupError &error) {
        std::fprintf(stderr, "set-up refused: %s\n", error.what());
        FuzzFail("the range is one set-up takes", __FILE__, __LINE__);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    EnterOwnWorkDir(*argc, *argv);
    std::string error;
    gImage = simdrive::DiskImage::open(kImageName, kGeometry, 7, error);
    if (!gImage) {
        std::fprintf(stderr, "korvane fuzz: %s\n", error.c_str());
        std::abort();
    }
    gFreshImage = ImageBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput in(data, size);
    TDriveWriteRun choice = ChooseDriveWriteRun(in, kGeometry);
    const TJobRange range {choice.FirstTrack, choice.LastTrack, choice.Head, choice.FirstSector, choice.EndSector};
    const TJobPlan plan = Plan(choice, choice.Options);
    RestoreImage();
    const std::string fresh = ImageBytes();
    std::string source = MakeWriteSource(choice.Source, range, fresh, kGeometry);
    // A source file longer than the range: what follows the range's bytes must go nowhere.
    if (choice.LongerSource)
        source.append(2 * 512, '\x5A');
    CheckSourceData(plan, source.size());
    const TWriteOracle oracle(kGeometry, choice.Faults);
    {
        TDriveLine line(*gImage, choice.Crlf, choice.Faults, choice.Seed, in);
        // Every byte of the input can make the job write one sector again; the data stream of a
        // sector is some 1030 items.
        const auto sectors = static_cast<std::uint64_t>(plan.SectorsLeft);
        TProgram program(choice, in, line, 1100 * (2 * sectors + size + 8));
        const TWriteReport first = program.RunJob(plan, source);
        const std::string written = ImageBytes();
        const std::int64_t held = oracle.Check(fresh, written, range, source, plan.ByteCount, first);
        TWriteReport again;
        std::int64_t heldAgain = 0;
        if (choice.Again) {
            // Written again, skip-same on: a stopped write gone on with.
            program.EnterT();
            again = program.RunJob(Plan(choice, {choice.Options.Verify, true}), source);
            heldAgain = oracle.Check(written, ImageBytes(), range, source, plan.ByteCount, again);
        }
        const bool plain = !line.Disturbed() && !choice.DriveFaults && choice.Faults.statusLinePercent == 0;
        if (plain && choice.InGeometry(kGeometry) && !choice.Interrupt && plan.ByteCount == 512) {
            FUZZ_CHECK(first.GoodWrite);
            // Skip-same leaves exactly the sectors that already held their source bytes.
            FUZZ_CHECK(!first.SkipSame || first.Same == held);
            if (choice.Again)
                FUZZ_CHECK(again.GoodWrite && again.Same == heldAgain && heldAgain == plan.SectorsLeft);
        }
    }
    return 0;
}
