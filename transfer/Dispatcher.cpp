// SPDX-License-Identifier: MIT
#include "transfer/Dispatcher.h"

#include "transfer/CommandScript.h"
#include "transfer/Counted.h"
#include "transfer/HexCodec.h"
#include "transfer/JobProgress.h"
#include "transfer/ReadSequence.h"
#include "transfer/TrackOutput.h"
#include "transfer/WriteSequence.h"

#include <stdexcept>

namespace {

// A step that failed half-way is never run again by the next prompt: a read would wait at a
// step nobody answers, a write would send a data byte twice. The job ends where it is, a read
// once its writer has finished with what it was given.
std::string StopFailedJob(TJobState &job, std::int32_t mode, const std::string &cause)
{
    job.JobMode = JobModes::kIdle;
    // The cause comes first; a writer that fails too adds nothing the user can act on.
    CloseTrackOutput(job);
    if (mode == JobModes::kRead)
        return ReadJobFailure(job, cause);
    // A sector's read back comes once the range has moved on past it: it names that sector.
    const bool readingBack = job.JobStep >= WriteSteps::kVerifySeek && job.JobStep <= WriteSteps::kVerifyCompare;
    return cause + "; the write job stopped at "
           + SectorPosition(readingBack ? job.VerifyTrack : job.CurTrack, job.HeadNo,
                           readingBack ? job.VerifySector : job.CurSector);
}

// Passes a step's items on and remembers the line sent last, whose echo the answer begins with.
class TItemHost : public TJobHost {
public:
    explicit TItemHost(TJobHost &host) : host_(host) {}
    bool Sent = false;
    std::string Command; // empty for an item without an echo of its own

    void SendCommand(const std::string &text) override
    {
        Sent = true;
        Command = text;
        host_.SendCommand(text);
    }
    void SendRaw(const std::string &text) override
    {
        Sent = true;
        Command.clear(); // a lone line feed or carriage return
        host_.SendRaw(text);
    }
    void AppendLog(const std::string &text) override { host_.AppendLog(text); }
    void AppendLogLine(const std::string &text) override { host_.AppendLogLine(text); }
    void ShowPosition(const std::string &track, const std::string &sector) override
    {
        host_.ShowPosition(track, sector);
    }
    std::string BytesText() override { return host_.BytesText(); }
    void ShowMessage(const std::string &text) override { host_.ShowMessage(text); }
    void SectorStatus(std::int32_t track, std::int32_t sector, char status) override
    {
        host_.SectorStatus(track, sector, status);
    }
    bool NotesSectorTimes() const override { return host_.NotesSectorTimes(); }
    void NoteSectorTime(const std::string &text) override { host_.NoteSectorTime(text); }

private:
    TJobHost &host_;
};

} // namespace

void Raspred(TJobState &job, std::string &replyText, TJobHost &host)
{
    const std::int32_t mode = job.JobMode;
    const std::string refusal = job.Answer.TakeError();
    if (mode == JobModes::kScript) {
        TItemHost items(host);
        ScriptStep(job, refusal, items);
        if (items.Sent)
            job.Answer.Expect(items.Command);
        return;
    }
    if (!refusal.empty()) {
        // A write never goes on after the drive said no; a read counts the sector as bad, and so
        // do a write's reads of a sector, which then decide for themselves.
        if (mode == JobModes::kWrite && job.InWriteReads()) {
            if (job.SectorError.empty())
                job.SectorError = refusal;
        } else if (mode == JobModes::kWrite) {
            job.JobMode = JobModes::kIdle;
            throw std::runtime_error("The drive answered \"" + refusal + "\"; the write job stopped at "
                                     + SectorPosition(job.ItemTrack, job.HeadNo, job.ItemSector) + ", "
                                     + Counted(job.SectorsWritten, "sector") + " written before it");
        }
        if (mode == JobModes::kRead && job.SectorError.empty())
            job.SectorError = refusal;
    }

    const std::int32_t track = job.CurTrack, sector = job.CurSector;
    TItemHost items(host);
    try {
        if (mode == JobModes::kRead)
            ReadStep(job, replyText, items);
        else if (mode == JobModes::kWrite)
            WriteStep(job, replyText, items);
    } catch (const std::exception &error) {
        throw std::runtime_error(StopFailedJob(job, mode, error.what()));
    }
    if (items.Sent) {
        job.Answer.Expect(items.Command);
        job.ItemTrack = track;
        job.ItemSector = sector;
    }
}

void RequestStop(TJobState &job, TJobHost &host)
{
    if (job.JobMode == JobModes::kIdle || job.StopRequested)
        return;
    job.StopRequested = true;
    if (job.JobMode == JobModes::kScript)
        RequestScriptStop(job, host);
    else if (job.JobMode == JobModes::kRead)
        host.AppendLogLine("Stopping: the read job ends once the sector being read is stored");
    else if (job.JobStep == WriteSteps::kSeek) // between two sectors
        host.AppendLogLine("Stopping: the write job ends at the drive's next prompt, before "
                           + SectorPosition(job.CurTrack, job.HeadNo, job.CurSector));
    else
        host.AppendLogLine("Stopping: the write job ends once the drive has answered the write of "
                           + SectorPosition(job.ItemTrack, job.HeadNo, job.ItemSector));
}

void StopJobNow(TJobState &job, TJobHost &host)
{
    const std::int32_t mode = job.JobMode;
    if (mode == JobModes::kScript)
        return StopScriptNow(job, host, "while the drive was answering");
    job.JobMode = JobModes::kIdle;
    if (mode == JobModes::kRead) {
        const std::string failure = CloseTrackOutput(job);
        host.AppendLogLine("Read stopped: " + Counted(job.SectorsStored, "sector") + " stored");
        if (!failure.empty())
            throw std::runtime_error(ReadJobFailure(job, failure));
    } else if (mode == JobModes::kWrite) {
        host.AppendLogLine("Write stopped: " + Counted(job.SectorsWritten, "sector")
                           + " written; the drive had not answered at "
                           + SectorPosition(job.ItemTrack, job.HeadNo, job.ItemSector));
    }
}

std::string RewindToSectorStart(TJobState &job, std::string &replyText)
{
    replyText.clear();
    job.SectorError.clear();
    job.Answer.Expect({});
    if (job.JobMode == JobModes::kRead) {
        // A read command out means the sector was not stored yet: it is read again.
        if (job.JobStep == ReadSteps::kDisplay || job.JobStep == ReadSteps::kStore)
            job.CurSector = job.LastRead;
        job.JobStep = ReadSteps::kSeek;
        return "the read job goes on from " + SectorPosition(job.CurTrack, job.HeadNo, job.CurSector);
    }
    if (job.JobMode != JobModes::kWrite)
        return {};
    const std::int64_t finished = std::int64_t{job.SectorsPlanned} - job.SectorsLeft;
    // The sector written last is read back again from its seek: its read back was under way, or
    // is due with its "w" answered (a rewind before that read back began again). The range has
    // moved on past it already; going on from there would skip it, or write past the range.
    if ((job.JobStep >= WriteSteps::kVerifyRead && job.JobStep <= WriteSteps::kVerifyCompare)
        || (job.JobStep == WriteSteps::kVerifySeek && finished == job.SectorsWritten)) {
        job.JobStep = WriteSteps::kVerifySeek;
        return "the write job reads " + SectorPosition(job.VerifyTrack, job.HeadNo, job.VerifySector) + " back again";
    }
    // inside a sector's items
    bool again = job.JobStep != WriteSteps::kSeek && job.JobStep != WriteSteps::kDone
                 && job.JobStep != WriteSteps::kVerifySeek;
    if (!again && finished > job.SectorsWritten) {
        // The last "w" went out unanswered: that sector is written again.
        again = true;
        if (job.CurSector == 0) { // the sector before was the last of the track before
            job.CurTrack = Wrap(std::int64_t{job.CurTrack} - 1);
            job.CurSector = job.EndSector;
        } else {
            job.CurSector = Wrap(std::int64_t{job.CurSector} - 1);
        }
        job.DataOffset = Wrap(std::int64_t{job.DataOffset} - 512);
        job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} + 1);
    }
    job.JobStep = WriteSteps::kSeek;
    job.ByteIndex = 0;
    return again ? "the write job writes " + SectorPosition(job.CurTrack, job.HeadNo, job.CurSector) + " again"
                 : "the write job goes on from " + SectorPosition(job.CurTrack, job.HeadNo, job.CurSector);
}

namespace {

// Times in a row a job steps back to one sector before it gives up on it.
constexpr int kStepBacksAllowed = 3;

bool IsHexPair(const std::string &text)
{
    auto digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    return text.size() == 2 && digit(text[0]) && digit(text[1]);
}

} // namespace

bool HeardWrong(const TJobState &job, const std::string &drivesLine)
{
    // The item sent last was a data byte: a line feed or the closing carriage return is next.
    return job.JobMode == JobModes::kWrite
           && (job.JobStep == WriteSteps::kByteEnd || job.JobStep == WriteSteps::kDataEnd) && IsHexPair(drivesLine);
}

std::string HeardWrongText(const TJobState &job, const std::string &drivesLine)
{
    const std::int64_t index = std::int64_t{job.ByteIndex} - 2; // ByteIndex moved on past the byte sent
    const std::int64_t offset = std::int64_t{job.DataOffset} + index;
    const std::string sent = offset >= 0 && offset < static_cast<std::int64_t>(job.SourceData.size())
                                 ? HexText(static_cast<unsigned char>(job.SourceData[static_cast<std::size_t>(offset)]), 2)
                                 : std::string("?");
    return "The drive heard byte " + HexText(static_cast<std::int32_t>(index), 3) + " of "
           + SectorPosition(job.CurTrack, job.HeadNo, job.CurSector) + " as " + drivesLine + ", not " + sent;
}

std::string NoteOutOfStep(TJobState &job, const std::string &drivesLine)
{
    if (job.OutOfStep)
        return {};
    job.OutOfStep = true;
    return "Out of step: a prompt came " + (drivesLine.empty() ? std::string("with no answer pending")
                                                                : "after " + QuotedLine(drivesLine))
           + " before the drive repeated " + QuotedLine(job.Answer.Command())
           + "; nothing is taken from the drive until it has answered that";
}

TStepBack StepBack(TJobState &job, std::string &replyText, const std::string &why, const std::string &drivesLine,
                   bool heardWrong)
{
    const std::string back = RewindToSectorStart(job, replyText);
    job.OutOfStep = false;
    const bool verifying = job.JobMode == JobModes::kWrite && job.JobStep == WriteSteps::kVerifySeek;
    const std::pair<std::int32_t, std::int32_t> at = verifying ? std::pair{job.VerifyTrack, job.VerifySector}
                                                               : std::pair{job.CurTrack, job.CurSector};
    job.StepBacks = at == job.StepBackAt ? job.StepBacks + 1 : 1;
    job.StepBackAt = at;
    if (job.StepBacks < kStepBacksAllowed)
        return {TStepBack::TWhat::Again, why + ": " + back};
    const std::string where = SectorPosition(at.first, job.HeadNo, at.second);
    if (heardWrong) {
        job.JobMode = JobModes::kIdle;
        return {TStepBack::TWhat::Stop, why + ", the third time in a row the drive heard the data for " + where
                                             + " wrong; the write job stopped with nothing written to that sector, "
                                             + Counted(job.SectorsWritten, "sector") + " written before it"};
    }
    return {TStepBack::TWhat::Pause, "Paused: the drive's answers at " + where + " were out of step "
                                         + std::to_string(kStepBacksAllowed) + " times in a row; it last sent "
                                         + (drivesLine.empty() ? std::string("a prompt alone") : QuotedLine(drivesLine))};
}
