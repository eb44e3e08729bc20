// SPDX-License-Identifier: MIT
#include "transfer/JobSetup.h"

#include "transfer/Counted.h"
#include "transfer/DriveCommands.h"
#include "transfer/HexCodec.h"
#include "transfer/ReadSequence.h"
#include "transfer/TrackOutput.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

constexpr std::int32_t kSectorSize = 512;

// Strips spaces alone; a tab stays in the text, and ReadAddressField then refuses it as no
// hexadecimal digit.
std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The five address fields and the range they give; a typo must never aim a job elsewhere.
TJobPlan PlanRange(const TJobFields &fields)
{
    TJobPlan plan;
    plan.CurTrack = ReadAddressField("Start track", fields.Track);
    plan.EndTrack = ReadAddressField("End track", fields.EndTrack);
    plan.HeadNo = ReadAddressField("Head", fields.Head);
    plan.CurSector = ReadAddressField("Start sector", fields.StartSector);
    plan.EndSector = ReadAddressField("End sector", fields.EndSector);

    if (plan.CurTrack > plan.EndTrack)
        throw ESetupError("The start track " + HexText(plan.CurTrack, 5) + " is above the end track "
                          + HexText(plan.EndTrack, 5));
    // Refused for a range of several tracks too: each track ends at EndSector, so the first one
    // would hold no sector at all.
    if (plan.CurSector > plan.EndSector)
        throw ESetupError("The start sector " + HexText(plan.CurSector, 3) + " is above the end sector "
                          + HexText(plan.EndSector, 3));

    // Every track runs from its first sector to EndSector; tracks after the first start at 0.
    const std::int64_t tracks = std::int64_t{plan.EndTrack} - plan.CurTrack + 1;
    // Full tracks, less the sectors skipped at the start of the first one: tracks 10 to 12 with
    // sectors 5 to 3F give 64 * 3 - 5 = 187. The sum is done in 64 bits because EndSector + 1
    // overflows 32 bits at 7FFFFFFF.
    const std::int64_t sectors = (std::int64_t{plan.EndSector} + 1) * tracks - plan.CurSector;
    // Past this check both casts below keep their value: each track holds at least one sector, so
    // the track count cannot exceed the sector count.
    if (sectors > INT32_MAX)
        throw ESetupError("The range holds " + std::to_string(sectors)
                          + " sectors, more than one job can count (2147483647)");
    plan.TrackCount = static_cast<std::int32_t>(tracks);
    plan.SectorsLeft = static_cast<std::int32_t>(sectors);
    return plan;
}

} // namespace

std::int32_t ReadAddressField(const char *fieldName, const std::string &text)
{
    std::string digits = Trimmed(text);
    // The length limit also keeps longer text, leading zeros included, from reaching HexToInt.
    bool valid = !digits.empty() && digits.size() <= 8;
    for (char &c : digits) {
        // The cast matters for bytes from 128 up: where char is signed they would be negative,
        // which isxdigit and toupper do not accept.
        valid = valid && std::isxdigit(static_cast<unsigned char>(c));
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Eight digits from 80000000 up would read as negative.
    if (!valid || (digits.size() == 8 && digits[0] > '7'))
        throw ESetupError(std::string(fieldName) + " \"" + text
                          + "\" is not a hexadecimal number of 1 to 8 digits up to 7FFFFFFF");
    // The digits are trimmed, upper case and within range here, so the result is from 0 to
    // 7FFFFFFF.
    return HexToInt(digits);
}

std::string BufferDisplayCommand(const TJobFields &fields)
{
    // Unsigned, so that bytes from 128 up, as in UTF-8 text, pass rather than compare as negative
    // and be taken for control characters.
    for (unsigned char c : fields.Buffer)
        if (c < 32 || c == 127)
            throw ESetupError("Buffer \"" + fields.Buffer + "\" holds a control character");
    return BufferCommand(fields.Buffer);
}

TJobPlan PlanRead(const TJobFields &fields)
{
    TJobPlan plan = PlanRange(fields);
    plan.BufferCmd = BufferDisplayCommand(fields);
    return plan;
}

TJobPlan PlanWrite(const TJobFields &fields)
{
    const std::int64_t buffer = StrToInt(fields.Buffer);
    TJobPlan plan = PlanRange(fields);
    // Multiplied in 64 bits so that the range check sees the true product: buffer 10737418 gives
    // 2147483600 and passes, 10737419 gives 2147483800 and is refused.
    const std::int64_t offset = buffer * 200;
    if (offset < INT32_MIN || offset > INT32_MAX)
        throw ESetupError("Buffer " + std::to_string(buffer) + " is out of range");
    plan.UCmdArg = std::to_string(offset);
    plan.ByteCount = StrToInt(fields.Bytes);
    // This count applies to the last sector alone; SourceBytesNeeded takes a full sector for each
    // one before it.
    if (plan.ByteCount < 1 || plan.ByteCount > kSectorSize)
        throw ESetupError("Bytes " + std::to_string(plan.ByteCount) + " is not from 1 to 512");
    return plan;
}

std::int64_t SourceBytesNeeded(const TJobPlan &plan)
{
    // Ten sectors with a ByteCount of 100 need 512 * 9 + 100 = 4,708 bytes. The product is 64-bit,
    // as a few million sectors already pass 2 GiB.
    return std::int64_t{kSectorSize} * (plan.SectorsLeft - 1) + plan.ByteCount;
}

void CheckSourceData(const TJobPlan &plan, std::size_t sourceSize)
{
    const std::int64_t needed = SourceBytesNeeded(plan);
    // Only too little data is refused; a source longer than the range needs is accepted.
    if (static_cast<std::int64_t>(sourceSize) < needed)
        throw ESetupError("The source data holds " + Counted(static_cast<std::int64_t>(sourceSize), "byte") + ", but "
                          + Counted(plan.SectorsLeft, "sector") + (plan.SectorsLeft == 1 ? " needs " : " need ")
                          + Counted(needed, "byte"));
}

TRangeSpan RangeOf(const TJobPlan &plan)
{
    return {plan.CurTrack, plan.EndTrack, plan.HeadNo, plan.CurSector, plan.EndSector};
}

void EndJob(TJobState &job)
{
    // Set before the output is closed, so that the job is idle even when the failure below is
    // raised.
    job.JobMode = JobModes::kIdle;
    if (const std::string failure = CloseTrackOutput(job); !failure.empty())
        throw std::runtime_error(ReadJobFailure(job, failure));
}

namespace {

void TakeRange(TJobState &job, const TJobPlan &plan)
{
    job.CurTrack = plan.CurTrack;
    job.EndTrack = plan.EndTrack;
    job.HeadNo = plan.HeadNo;
    job.CurSector = plan.CurSector;
    job.EndSector = plan.EndSector;
    job.TrackCount = plan.TrackCount;
    job.SectorsLeft = plan.SectorsLeft;
    // Both counts start equal; StartResume lowers them together once it knows what is already
    // stored.
    job.SectorsPlanned = plan.SectorsLeft;
    job.SectorsWritten = 0;
    job.SectorError.clear();
    job.StopRequested = false;
    job.ItemTrack = plan.CurTrack;
    job.ItemSector = plan.CurSector;
}

void TakeRetries(TJobState &job, const TJobPlan &plan)
{
    // A negative count is taken as 0, which means no retry pass; SkipAfter below is treated the
    // same way.
    job.RetryPasses = std::max(plan.RetryPasses, 0);
    job.RetryPass = 0;
    job.RetrySectors.clear();
    job.RetryNext = 0;
    job.SkipAfter = std::max(plan.SkipAfter, 0);
    job.BadInARow = 0;
    job.Phase = TJobState::TReadPhase::Copy;
    job.PassPhase = job.Phase;
    job.TrimRuns.clear();
    job.RunIndex = 0;
    job.LastGood = std::chrono::steady_clock::now();
    // A fresh map over the whole range; StartResume then fills it from the maps of the existing
    // files.
    job.Sectors = TRangeMap(RangeOf(plan));
}

// A set-up that failed leaves the job idle and its writer without a track; the failure is the
// one being raised.
void Disarm(TJobState &job)
{
    job.JobMode = JobModes::kIdle;
    job.TrackWriter.Finish();
    job.TrackHolds.clear();
}

} // namespace

void StartRead(TJobState &job, const TJobPlan &plan)
{
    // Comes before the new plan is taken: it closes the previous job's output, and a failure it
    // raises has to be reported with that job's own fields still in place.
    EndJob(job);
    TakeRange(job, plan);
    job.BufferCmd = plan.BufferCmd;
    job.BadSectors = 0;
    job.SectorsStored = 0;
    TakeRetries(job, plan);
    job.ResumeMaps.clear();
    try {
        InitSaveTrack(job);
        // Waits for the writer, so that a file that cannot be created fails the set-up here and
        // not at some later prompt.
        AwaitTrackOutput(job);
    } catch (...) {
        Disarm(job);
        throw;
    }
    // One below the first sector to read, e.g. 1F when the job starts at 20.
    job.LastRead = Wrap(std::int64_t{job.CurSector} - 1);
    // Armed last: until both files are there the job stays idle, as EndJob left it.
    job.JobMode = JobModes::kRead;
}

void StartResume(TJobState &job, const TJobPlan &plan, TTrackSurvey survey)
{
    // Checked before EndJob, so this refusal changes nothing in the job.
    if (!survey.CanResume())
        throw ESetupError("The existing files of this range cannot be resumed");
    EndJob(job);
    TakeRange(job, plan);
    job.BufferCmd = plan.BufferCmd;
    job.BadSectors = 0;
    job.SectorsStored = 0;
    TakeRetries(job, plan);
    // Only the sectors not yet stored from a good dump are read.
    job.SectorsLeft = Wrap(std::int64_t{plan.SectorsLeft} - survey.Good);
    job.SectorsPlanned = job.SectorsLeft;
    job.ResumeMaps.clear();
    // The order in the loop matters: the range map and the trim runs read file.Map first, because
    // the last step moves it into ResumeMaps.
    for (TExistingTrack &file : survey.Files) {
        job.Sectors.Take(file.Map);
        if (job.SkipAfter > 0)
            AddTrimRuns(file.Map, job.EndSector, job.TrimRuns);
        job.ResumeMaps.emplace(file.Track, std::move(file.Map));
    }
    // The phases go on where the maps stand: the copy phase reads only the untried sectors not
    // beside a failure, which the trim phase reads after it, and the failed ones wait for later.
    if (job.SkipAfter > 0) {
        std::int64_t trimmed = 0;
        for (const TJobState::TTrimRun &run : job.TrimRuns)
            trimmed += std::int64_t{run.Last} - run.First + 1;
        // Runs include both ends, hence the + 1 above. With 100 untried sectors and runs 10 to 14
        // and 20 to 22, 5 + 3 = 8 are left to the trim phase and the copy phase counts 92.
        job.SectorsLeft = Wrap(job.Sectors.Untried() - trimmed);
        job.SectorsPlanned = job.SectorsLeft;
    }
    try {
        InitSaveTrack(job);
        if (job.SkipAfter > 0)
            MoveToCopySector(job);
        else
            MoveToSectorToRead(job);
        AwaitTrackOutput(job);
    } catch (...) {
        // The files may be partly opened by now, so the writer is finished and the holds dropped
        // before the same exception goes on to the caller.
        Disarm(job);
        throw;
    }
    // Worked out after the move above, so that it follows the sector the resumed job really starts
    // at, not the plan's start sector.
    job.LastRead = Wrap(std::int64_t{job.CurSector} - 1);
    job.JobStep = ReadSteps::kSeek;
    job.JobMode = JobModes::kRead;
}

void StartWrite(TJobState &job, const TJobPlan &plan, std::string sourceData)
{
    TakeRange(job, plan);
    job.UCmdArg = plan.UCmdArg;
    job.ByteCount = plan.ByteCount;
    job.VerifyWrites = plan.VerifyWrites;
    job.SkipSame = plan.SkipSame;
    job.BufferCmd = plan.BufferCmd;
    job.SectorsSame = 0;
    job.SectorsVerified = 0;
    job.SourceData = std::move(sourceData);
    job.DataOffset = 0;
    job.JobStep = WriteSteps::kSeek;
    // Set once all other fields are in place, so the job does not count as a write while half
    // filled.
    job.JobMode = JobModes::kWrite;
}

void InitSaveTrack(TJobState &job)
{
    // StartRead relies on this for its first step; it does not set JobStep itself.
    job.JobStep = ReadSteps::kSeek;
    OpenTrackOutput(job);
}
