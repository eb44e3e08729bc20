#include "transfer/ReadSequence.h"

#include "transfer/HexCodec.h"
#include "transfer/JobSetup.h"
#include "transfer/TrackOutput.h"

#include <algorithm>

namespace {

void Epilogue(TJobState &job, TJobHost &host)
{
    // The sector field shows the sector whose read command went out last.
    host.ShowPosition(HexText(job.CurTrack, 5), HexText(job.LastRead, 3));
    if (job.SectorsLeft == 0) {
        job.TrackFile.Close();
        job.JobMode = 0;
        host.ShowMessage(job.BadSectors == 0
                             ? std::string("Good read")
                             : "Read done: " + std::to_string(job.BadSectors) + " bad sectors");
    }
}

void Seek(TJobState &job, TJobHost &host)
{
    host.SendCommand("s" + HexText(job.CurTrack, 5) + "," + HexText(job.HeadNo, 1));
    job.JobStep = 2;
    host.AppendLog("Read track:" + HexText(job.CurTrack, 5) + " head:" + HexText(job.HeadNo, 1)
                   + " sector:" + HexText(job.CurSector, 3));
    Epilogue(job, host);
}

// The track file is closed with its map final: every sector stored is in both.
void StopRead(TJobState &job, TJobHost &host)
{
    job.TrackFile.Close();
    job.JobMode = 0;
    host.AppendLogLine("Read stopped: " + std::to_string(job.SectorsStored) + " sectors stored");
}

// A dump that is not exactly the sector's digits is a bad sector, and so is one the drive
// answered with an error line: a dump shown after a failed seek or read is the buffer's old
// contents. Its place in the file is kept with zero bytes, so every later sector stays at its
// offset, and the log says so. The sector map hears of the sector only once its bytes are in
// the file.
void Store(TJobState &job, std::string &replyText, TJobHost &host)
{
    const std::int32_t bytes = StrToInt(host.BytesText());
    const std::string hex = ExtractDumpHex(replyText, bytes);
    const bool good = job.SectorError.empty() && IsCompleteDump(hex, bytes);
    const std::int32_t sector = Wrap(std::int64_t{job.CurSector} - 1); // the one whose read went out last
    job.TrackFile.WriteAt(SectorOffset(job, sector),
                          good ? HexToBytes(hex) : std::string(static_cast<std::size_t>(std::max(bytes, 0)), '\0'));
    RecordSector(job, sector, good ? TSectorMap::kGood : TSectorMap::kBad);
    job.SectorsStored = Wrap(std::int64_t{job.SectorsStored} + 1);

    job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - 1);
    job.JobStep = 1;
    if (!good)
        ++job.BadSectors;
    host.AppendLog(good ? std::string("Ok\r\n")
                        : job.SectorError.empty() ? std::string("Bad\r\n") : "Bad " + job.SectorError + "\r\n");
    job.SectorError.clear();

    // A stop comes after the sector's answer is handled, before the next track's files are made.
    if (job.StopRequested && job.SectorsLeft != 0)
        return StopRead(job, host);
    MoveToSectorToRead(job);
    Seek(job, host);
}

} // namespace

void ReadStep(TJobState &job, std::string &replyText, TJobHost &host)
{
    // No sector is in flight before its read command goes out.
    if (job.StopRequested && (job.JobStep == 1 || job.JobStep == 2))
        return StopRead(job, host);
    switch (job.JobStep) {
    case 1:
        Seek(job, host);
        break;
    case 2:
        host.SendCommand("r," + HexText(job.CurSector, 3) + ",1");
        job.LastRead = job.CurSector;
        job.CurSector = Wrap(std::int64_t{job.CurSector} + 1);
        job.JobStep = 3;
        host.AppendLog(".");
        Epilogue(job, host);
        break;
    case 3:
        replyText.clear();
        host.SendCommand(job.BufferCmd);
        job.JobStep = 4;
        host.AppendLog(".");
        Epilogue(job, host);
        break;
    case 4:
        Store(job, replyText, host);
        break;
    default:
        break;
    }
}
