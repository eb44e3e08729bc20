#include "transfer/WriteSequence.h"

#include "transfer/HexCodec.h"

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

void FinishSector(TJobState &job, TJobHost &host)
{
    host.SendCommand("w," + HexText(job.CurSector, 3) + ",1");
    job.CurSector = Wrap(std::int64_t{job.CurSector} + 1);
    job.DataOffset = Wrap(std::int64_t{job.DataOffset} + 512);
    if (job.CurSector > job.EndSector) {
        job.CurSector = 0;
        job.CurTrack = Wrap(std::int64_t{job.CurTrack} + 1);
    }
    host.AppendLog("Ok\r\n");
    job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - 1);
    // After the last sector the job waits for the drive's answer to its "w": only a write the
    // drive did not refuse is a good one.
    job.JobStep = job.SectorsLeft == 0 ? 10 : 1;
}

// Every "w" sent so far has been answered once the next prompt runs step 1 or 10.
void CountWritten(TJobState &job)
{
    job.SectorsWritten = Wrap(std::int64_t{job.SectorsPlanned} - job.SectorsLeft);
}

} // namespace

void WriteStep(TJobState &job, TJobHost &host)
{
    switch (job.JobStep) {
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
        host.SendCommand("s" + HexText(job.CurTrack, 5) + "," + HexText(job.HeadNo, 1));
        host.AppendLog("Write track:" + HexText(job.CurTrack, 5) + " head:" + HexText(job.HeadNo, 1)
                       + " sector:" + HexText(job.CurSector, 3));
        job.JobStep = 3;
        break;
    case 2:
        job.JobStep = 3;
        break;
    case 3:
        host.SendCommand("/1");
        host.AppendLog(".");
        job.JobStep = 4;
        break;
    case 4:
        host.SendCommand("U" + job.UCmdArg);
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
        host.SendCommand("/2");
        job.JobStep = 9;
        break;
    case 9:
        FinishSector(job, host);
        break;
    case 10:
        CountWritten(job);
        job.JobMode = 0;
        host.ShowMessage("Good write");
        break;
    default: // 0 and above 10: nothing but the position display
        break;
    }
    host.ShowPosition(HexText(job.CurTrack, 5), HexText(job.CurSector, 3));
}
