// SPDX-License-Identifier: MIT
#include "transfer/WriteSequence.h"

#include "transfer/Counted.h"
#include "transfer/DriveCommands.h"
#include "transfer/HexCodec.h"
#include "transfer/JobProgress.h"

#include <stdexcept>

namespace {

void SendDataByte(TJobState &job, TJobHost &host)
{
    const std::int64_t offset = std::int64_t{job.DataOffset} + job.ByteIndex - 1;
    // Set-up checks the source length; this guards the sequence itself against a short source.
    if (offset < 0 || offset >= static_cast<std::int64_t>(job.SourceData.size()))
        throw std::runtime_error("The source data ends at byte " + std::to_string(job.SourceData.size())
                                 + "; the write job stops here");
    const auto byte = static_cast<unsigned char>(job.SourceData[static_cast<std::size_t>(offset)]);
    host.SendCommand(HexText(byte, 2));
    job.ByteIndex = Wrap(std::int64_t{job.ByteIndex} + 1);
    job.JobStep = job.ByteIndex > job.ByteCount ? WriteSteps::kDataEnd : WriteSteps::kByteEnd;
}

// On to the next sector of the range.
void NextSector(TJobState &job)
{
    job.CurSector = Wrap(std::int64_t{job.CurSector} + 1);
    job.DataOffset = Wrap(std::int64_t{job.DataOffset} + 512);
    if (job.CurSector > job.EndSector) {
        job.CurSector = 0;
        job.CurTrack = Wrap(std::int64_t{job.CurTrack} + 1);
    }
    job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - 1);
}

void FinishSector(TJobState &job, TJobHost &host)
{
    host.SendCommand(WriteCommand(job.CurSector));
    job.VerifyTrack = job.CurTrack;
    job.VerifySector = job.CurSector;
    job.VerifyOffset = job.DataOffset;
    job.StepBacks = 0; // every byte of the sector was heard as sent
    NextSector(job);
    host.AppendLog("Ok\r\n");
    // After the last sector the job waits for the drive's answer to its "w": only a write the
    // drive did not refuse is a good one.
    job.JobStep = job.VerifyWrites       ? WriteSteps::kVerifySeek
                  : job.SectorsLeft == 0 ? WriteSteps::kDone
                                         : WriteSteps::kSeek;
}

// The sector's display against the source bytes the job writes there: empty when they are
// equal, else what differs.
std::string CompareWithSource(const TJobState &job, const std::string &replyText, std::int32_t offset)
{
    if (!job.SectorError.empty())
        return "the drive answered \"" + job.SectorError + "\"";
    std::string bytes;
    if (const std::string problem = ReadDump(replyText, job.ByteCount, bytes); !problem.empty())
        return "the drive's display of the sector does not read (" + problem + ")";
    for (std::int32_t i = 0; i < job.ByteCount; ++i) {
        const auto held = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        const auto source = static_cast<unsigned char>(job.SourceData[static_cast<std::size_t>(std::int64_t{offset} + i)]);
        if (held != source)
            return "byte " + HexText(i, 3) + " is " + HexText(held, 2) + " on the drive, " + HexText(source, 2)
                   + " in the source";
    }
    return {};
}

// The range is done: only a write whose last "w" the drive answered gets here.
void EndWrite(TJobState &job, TJobHost &host)
{
    job.JobMode = JobModes::kIdle;
    if (job.VerifyWrites)
        host.AppendLogLine(Counted(job.SectorsVerified, "sector") + " verified");
    else if (job.SkipSame)
        host.AppendLogLine(Counted(job.SectorsSame, "sector") + " already held the source bytes");
    host.ShowMessage("Good write");
}

// A refused seek or read keeps its error: the display after it shows the buffer as the last
// data mode or read left it, the bytes just sent when it is a read back, not the sector.
void SendDisplay(TJobState &job, std::string &replyText, TJobHost &host)
{
    replyText.clear();
    host.SendCommand(job.BufferCmd);
    host.AppendLog(".");
}

// Every "w" sent so far has been answered once the next prompt runs kSeek or kDone.
void CountWritten(TJobState &job)
{
    job.SectorsWritten = Wrap(std::int64_t{job.SectorsPlanned} - job.SectorsLeft);
}

} // namespace

void WriteStep(TJobState &job, std::string &replyText, TJobHost &host)
{
    switch (job.JobStep) {
    case WriteSteps::kVerifySeek: // the "w" answered: the sector is read back
        CountWritten(job);
        host.SendCommand(SeekCommand(job.VerifyTrack, job.HeadNo));
        job.SectorError.clear();
        job.JobStep = WriteSteps::kVerifyRead;
        break;
    case WriteSteps::kVerifyRead:
        host.SendCommand(ReadCommand(job.VerifySector));
        job.JobStep = WriteSteps::kVerifyDisplay;
        break;
    case WriteSteps::kVerifyDisplay:
        SendDisplay(job, replyText, host);
        job.JobStep = WriteSteps::kVerifyCompare;
        break;
    case WriteSteps::kVerifyCompare:
        if (const std::string difference = CompareWithSource(job, replyText, job.VerifyOffset); !difference.empty()) {
            job.JobMode = JobModes::kIdle;
            throw std::runtime_error("Verify failed at " + SectorPosition(job.VerifyTrack, job.HeadNo, job.VerifySector)
                                     + ": " + difference);
        }
        job.SectorsVerified = Wrap(std::int64_t{job.SectorsVerified} + 1);
        if (job.SectorsLeft == 0)
            return EndWrite(job, host);
        job.JobStep = WriteSteps::kSeek;
        return WriteStep(job, replyText, host);
    case WriteSteps::kSameRead: // the sector is read before it is written
        host.SendCommand(ReadCommand(job.CurSector));
        host.AppendLog(".");
        job.JobStep = WriteSteps::kSameDisplay;
        break;
    case WriteSteps::kSameDisplay:
        SendDisplay(job, replyText, host);
        job.JobStep = WriteSteps::kSameCompare;
        break;
    case WriteSteps::kSameCompare:
        // A sector that cannot be read, or reads otherwise, is written.
        if (!CompareWithSource(job, replyText, job.DataOffset).empty()) {
            job.SectorError.clear();
            job.JobStep = WriteSteps::kLevelOne;
            return WriteStep(job, replyText, host);
        }
        host.AppendLog("same\r\n");
        job.SectorsSame = Wrap(std::int64_t{job.SectorsSame} + 1);
        if (job.VerifyWrites)
            job.SectorsVerified = Wrap(std::int64_t{job.SectorsVerified} + 1);
        NextSector(job);
        if (job.SectorsLeft == 0) {
            CountWritten(job);
            return EndWrite(job, host);
        }
        job.JobStep = WriteSteps::kSeek;
        return WriteStep(job, replyText, host);
    case WriteSteps::kSeek:
        CountWritten(job);
        // A stop comes at a sector boundary, never inside the data stream.
        if (job.StopRequested) {
            job.JobMode = JobModes::kIdle;
            host.AppendLogLine("Write stopped: " + Counted(job.SectorsWritten, "sector")
                               + " written; the next was track " + HexText(job.CurTrack, 5) + " head "
                               + HexText(job.HeadNo, 1) + " sector " + HexText(job.CurSector, 3));
            break;
        }
        host.SendCommand(SeekCommand(job.CurTrack, job.HeadNo));
        host.AppendLog("Write track:" + HexText(job.CurTrack, 5) + " head:" + HexText(job.HeadNo, 1)
                       + " sector:" + HexText(job.CurSector, 3));
        job.SectorError.clear();
        job.JobStep = job.SkipSame ? WriteSteps::kSameRead : WriteSteps::kLevelOne;
        break;
    case WriteSteps::kPass:
        job.JobStep = WriteSteps::kLevelOne;
        break;
    case WriteSteps::kLevelOne:
        host.SendCommand(LevelCommand(1));
        host.AppendLog(".");
        job.JobStep = WriteSteps::kDataMode;
        break;
    case WriteSteps::kDataMode:
        host.SendCommand(DataModeCommand(job.UCmdArg));
        host.AppendLog(".");
        job.ByteIndex = 1;
        job.JobStep = WriteSteps::kDataByte;
        break;
    case WriteSteps::kDataByte:
        SendDataByte(job, host);
        break;
    case WriteSteps::kByteEnd:
        host.SendRaw("\n");
        job.JobStep = WriteSteps::kDataByte;
        break;
    case WriteSteps::kDataEnd:
        host.SendRaw("\r");
        host.AppendLog(".");
        job.JobStep = WriteSteps::kLevelTwo;
        break;
    case WriteSteps::kLevelTwo:
        host.SendCommand(LevelCommand(2));
        job.JobStep = WriteSteps::kWriteCommand;
        break;
    case WriteSteps::kWriteCommand:
        FinishSector(job, host);
        break;
    case WriteSteps::kDone:
        CountWritten(job);
        EndWrite(job, host);
        break;
    default: // 0 and above kSameCompare: nothing but the position display
        break;
    }
    host.ShowPosition(HexText(job.CurTrack, 5), HexText(job.CurSector, 3));
}
