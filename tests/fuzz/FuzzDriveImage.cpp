// SPDX-License-Identifier: MIT
// A read job against the simulated drive, in-process, over a disk image of known bytes: the
// receive rules, the job's steps and the engine's handling of stray prompts and step backs
// (PromptWiring.h) on whatever the line and the drive do to the answers (DriveLine.h). The disk
// image is the judge (ImageOracle.h): once the job has ended, or the input has run out and the
// job was stopped, its files closed, every sector a map holds as good holds the image's bytes.
// A run the drive did not disturb at all ends by itself with every sector of the range good.
//
// Input: 7 bytes choosing the run (DriveImageChoice.h), then from the front one choice per item
// the drive answers (DriveLine.h), and from the back the size of each chunk delivered (0: all
// that waits). Once a stream runs out, the answers come plain and whole.

#include "DriveImageChoice.h"
#include "AnswerDelivery.h"
#include "DriveLine.h"
#include "FuzzInput.h"
#include "FuzzTrace.h"
#include "ImageOracle.h"
#include "LineHost.h"
#include "PromptWiring.h"
#include "WorkDir.h"

#include "console/ReceiveRules.h"
#include "transfer/Dispatcher.h"
#include "transfer/JobSetup.h"
#include "transfer/JobStart.h"
#include "transfer/TrackSurvey.h"
#include "transfer/TrackWriter.h"

#include "DiskImage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

std::unique_ptr<simdrive::DiskImage> gImage;
std::optional<TImageOracle> gOracle;

void Step(TJobState &job, std::string &replyText, TJobHost &host)
{
    try {
        ::Raspred(job, replyText, host);
    } catch (const std::exception &error) {
        // A read on a healthy disk has nothing to fail on.
        std::fprintf(stderr, "the step raised: %s\n", error.what());
        FuzzFail("a read job's step never raises", __FILE__, __LINE__);
    }
}

// The program's side of the line: one job at a time on the range, as the engine runs it.
class TProgram {
public:
    TProgram(const TDriveImageRun &choice, TFuzzInput &in, TDriveLine &line, std::uint64_t itemBound)
        : choice_(choice), in_(in), line_(line), itemBound_(itemBound), host_(line, "512"),
          wiring_(job_, replyText_, host_, [this] { Step(job_, replyText_, host_); }), target_(job_, wiring_)
    {
    }

    // Armed as the engine arms a job (a resume when the range has files), run, and ended with
    // its files closed.
    void RunJob(const TJobPlan &plan)
    {
        const TJobStart start = ReadJobStart(plan, SurveyTrackFiles(plan), TExistingFiles::Resume);
        FUZZ_CHECK(start); // the range's files are this program's own: a resume takes them
        start(job_);
        wiring_.Arm();
        Deliver();
        if (job_.JobMode != 0)
            StopJobNow(job_, host_);
        EndJob(job_);
    }

    // What the drive still sends reaches the console with no job running.
    void Drain()
    {
        while (!line_.Quiet())
            rules_.Receive(line_.Take(0, false), choice_.Crlf, replyText_, target_);
    }

private:
    void Deliver()
    {
        DeliverAnswers(choice_, {job_, line_, wiring_, target_, host_, rules_, replyText_, itemBound_, interrupted_},
                       [this] { return in_.ByteFromBack(); });
    }

    const TDriveImageRun &choice_;
    TFuzzInput &in_;
    TDriveLine &line_;
    const std::uint64_t itemBound_;
    TLineHost host_;
    TJobState job_;
    std::string replyText_;
    TPromptWiring wiring_;
    TLineTarget target_;
    TReceiveRules rules_;
    bool interrupted_ = false; // the first job only
};

std::string FileBytes(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    EnterOwnWorkDir(*argc, *argv);
    // The files are judged once closed: whether they would outlive a power cut is not asked here.
    SetDurableCommits(false);
    // The image is made once, read here byte by byte, and its name removed: the drive keeps it open.
    const std::string name = "disk.img";
    std::string error;
    gImage = simdrive::DiskImage::open(name, kDriveGeometry, 7, error);
    if (!gImage) {
        std::fprintf(stderr, "korvane fuzz: %s\n", error.c_str());
        std::abort();
    }
    gOracle.emplace(FileBytes(name), kDriveGeometry);
    std::remove(name.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput in(data, size);
    TDriveImageRun choice = ChooseDriveImageRun(in);
    const TReadRange range {choice.FirstTrack, choice.LastTrack, choice.Head, choice.FirstSector, choice.EndSector};
    TJobPlan plan;
    try {
        plan = PlanReadJob(choice.Fields(), choice.Options);
    } catch (const ESetupError &error) {
        std::fprintf(stderr, "set-up refused: %s\n", error.what());
        FuzzFail("the range is one set-up takes", __FILE__, __LINE__);
    }
    {
        TDriveLine line(*gImage, choice.Crlf, choice.Faults, choice.Seed, in);
        // Items each choice can add (a step back and the drive woken) on top of the passes' own.
        TProgram program(choice, in, line, 4000 + 16 * std::uint64_t{size});
        program.RunJob(plan);
        TImageOracle::TTally tally = gOracle->Check(range);
        if (choice.ResumeJob) {
            program.Drain();
            program.RunJob(plan);
            tally = gOracle->Check(range);
        }
        const bool plain = !line.Disturbed() && !choice.WeakSectors && choice.Faults.statusLinePercent == 0;
        if (plain && choice.InGeometry() && !choice.Interrupt)
            FUZZ_CHECK(tally.Good == tally.Sectors);
    }
    EmptyWorkDir();
    return 0;
}
