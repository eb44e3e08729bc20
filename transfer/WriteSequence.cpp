#include "transfer/WriteSequence.h"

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
    job.JobStep = job.ByteIndex > job.ByteCount ? 7 : 6;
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
    job.JobStep = job.VerifyWrites ? 11 : job.SectorsLeft == 0 ? 10 : 1;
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
    job.JobMode = 0;
    if (job.VerifyWrites)
        host.AppendLogLine(std::to_string(job.SectorsVerified) + " sectors verified");
    else if (job.SkipSame)
        host.AppendLogLine(std::to_string(job.SectorsSame) + " sectors already held the source bytes");
    host.ShowMessage("Good write");
}

void SendDisplay(TJobState &job, std::string &replyText, TJobHost &host)
{
    replyText.clear();
    job.SectorError.clear();
    host.SendCommand(job.BufferCmd);
    host.AppendLog(".");
}

// Every "w" sent so far has been answered once the next prompt runs step 1 or 10.
void CountWritten(TJobState &job)
{
    job.SectorsWritten = Wrap(std::int64_t{job.SectorsPlanned} - job.SectorsLeft);
}

} // namespace

void WriteStep(TJobState &job, std::string &replyText, TJobHost &host)
{
    switch (job.JobStep) {
    case 11: // the "w" answered: the sector is read back
        CountWritten(job);
        host.SendCommand(SeekCommand(job.VerifyTrack, job.HeadNo));
        job.SectorError.clear();
        job.JobStep = 12;
        break;
    case 12:
        host.SendCommand(ReadCommand(job.VerifySector));
        job.JobStep = 13;
        break;
    case 13:
        SendDisplay(job, replyText, host);
        job.JobStep = 14;
        break;
    case 14:
        if (const std::string difference = CompareWithSource(job, replyText, job.VerifyOffset); !difference.empty()) {
            job.JobMode = 0;
            throw std::runtime_error("Verify failed at " + SectorPosition(job.VerifyTrack, job.HeadNo, job.VerifySector)
                                     + ": " + difference);
        }
        job.SectorsVerified = Wrap(std::int64_t{job.SectorsVerified} + 1);
        if (job.SectorsLeft == 0)
            return EndWrite(job, host);
        job.JobStep = 1;
        return WriteStep(job, replyText, host);
    case 15: // the sector is read before it is written
        host.SendCommand(ReadCommand(job.CurSector));
        host.AppendLog(".");
        job.JobStep = 16;
        break;
    case 16:
        SendDisplay(job, replyText, host);
        job.JobStep = 17;
        break;
    case 17:
        // A sector that cannot be read, or reads otherwise, is written.
        if (!CompareWithSource(job, replyText, job.DataOffset).empty()) {
            job.SectorError.clear();
            job.JobStep = 3;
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
        job.JobStep = 1;
        return WriteStep(job, replyText, host);
    case 1:
        CountWritten(job);
        // A stop comes at a sector boundary, never inside the data stream.
        if (job.StopRequested) {
            job.JobMode = 0;
            host.AppendLogLine("Write stopped: " + std::to_string(job.SectorsWritten)
                               + " sectors written; the next was track " + HexText(job.CurTrack, 5) + " head "
                               + HexText(job.HeadNo, 1) + " sector " + HexText(job.CurSector, 3));
            break;
        }
        host.SendCommand(SeekCommand(job.CurTrack, job.HeadNo));
        host.AppendLog("Write track:" + HexText(job.CurTrack, 5) + " head:" + HexText(job.HeadNo, 1)
                       + " sector:" + HexText(job.CurSector, 3));
        job.SectorError.clear();
        job.JobStep = job.SkipSame ? 15 : 3;
        break;
    case 2:
        job.JobStep = 3;
        break;
    case 3:
        host.SendCommand(LevelCommand(1));
        host.AppendLog(".");
        job.JobStep = 4;
        break;
    case 4:
        host.SendCommand(DataModeCommand(job.UCmdArg));
        host.AppendLog(".");
        job.ByteIndex = 1;
        job.JobStep = 5;
        break;
    case 5:
        SendDataByte(job, host);
        break;
    case 6:
        host.SendRaw("\n");
        job.JobStep = 5;
        break;
    case 7:
        host.SendRaw("\r");
        host.AppendLog(".");
        job.JobStep = 8;
        break;
    case 8:
        host.SendCommand(LevelCommand(2));
        job.JobStep = 9;
        break;
    case 9:
        FinishSector(job, host);
        break;
    case 10:
        CountWritten(job);
        EndWrite(job, host);
        break;
    default: // 0 and above 10: nothing but the position display
        break;
    }
    host.ShowPosition(HexText(job.CurTrack, 5), HexText(job.CurSector, 3));
}
