#include "transfer/ReadSequence.h"

#include "transfer/HexCodec.h"
#include "transfer/JobSetup.h"
#include "transfer/TrackOutput.h"
#include "transfer/TrackSurvey.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

// A track of the range reopened by a pass over its bad sectors: its file keeps what it holds.
void OpenRetryTrack(TJobState &job)
{
    OpenTrackOutput(job, job.CurTrack == job.RangeTrack ? job.RangeSector : 0);
}

// The sectors the range's maps hold as bad, by track and sector, each map's track reopened with
// that map when the pass reaches it.
void TakeBadSectors(TJobState &job)
{
    TJobPlan range;
    range.CurTrack = job.RangeTrack;
    range.CurSector = job.RangeSector;
    range.EndTrack = job.EndTrack;
    range.EndSector = job.EndSector;
    range.HeadNo = job.HeadNo;
    TTrackSurvey survey = SurveyTrackFiles(range);
    job.RetrySectors.clear();
    job.ResumeMaps.clear();
    for (TExistingTrack &file : survey.Files) {
        if (!file.Problem.empty())
            continue;
        const std::int64_t first = file.Map.Layout().FirstSector;
        bool any = false;
        for (std::int64_t index = 0; first + index <= job.EndSector; ++index)
            if (file.Map.Status(index) == TSectorMap::kBad) {
                job.RetrySectors.emplace_back(file.Track, static_cast<std::int32_t>(first + index));
                any = true;
            }
        if (any)
            job.ResumeMaps.emplace(file.Track, std::move(file.Map));
    }
}

// Once a pass is over with sectors bad and passes left, the next pass reads them again, the
// files final before their maps are looked at. The prompt after the pass's last seek runs the
// first sector's.
bool StartRetryPass(TJobState &job, TJobHost &host)
{
    if (job.RetryPass >= job.RetryPasses || job.BadSectors == 0 || job.StopRequested)
        return false;
    if (const std::string failure = CloseTrackOutput(job); !failure.empty())
        throw std::runtime_error(failure);
    TakeBadSectors(job);
    if (job.RetrySectors.empty())
        return false;
    ++job.RetryPass;
    if (job.RetryPass % 2 == 1)
        std::reverse(job.RetrySectors.begin(), job.RetrySectors.end());
    job.RetryNext = 0;
    job.SectorsLeft = static_cast<std::int32_t>(job.RetrySectors.size());
    job.SectorsPlanned = job.SectorsLeft;
    job.BadSectors = 0;
    host.AppendLogLine("Retry pass " + std::to_string(job.RetryPass) + " of " + std::to_string(job.RetryPasses) + ": "
                       + std::to_string(job.SectorsLeft) + " bad sectors");
    job.CurTrack = job.RetrySectors.front().first;
    job.CurSector = job.RetrySectors.front().second;
    OpenRetryTrack(job);
    job.JobStep = 1;
    return true;
}

// The next sector of a pass over the bad ones; a track change reopens that track.
void MoveToRetrySector(TJobState &job)
{
    if (job.SectorsLeft == 0)
        return;
    const auto [track, sector] = job.RetrySectors.at(++job.RetryNext);
    if (track != job.CurTrack) {
        job.CurTrack = track;
        OpenRetryTrack(job);
    }
    job.CurSector = sector;
}

// The files are final before the box says how the job went.
void Epilogue(TJobState &job, TJobHost &host)
{
    // The sector field shows the sector whose read command went out last.
    host.ShowPosition(HexText(job.CurTrack, 5), HexText(job.LastRead, 3));
    if (job.SectorsLeft == 0) {
        if (StartRetryPass(job, host))
            return;
        job.JobMode = 0;
        if (const std::string failure = CloseTrackOutput(job); !failure.empty())
            throw std::runtime_error(failure);
        host.ShowMessage(job.BadSectors == 0
                             ? std::string("Good read")
                             : "Read done: " + std::to_string(job.BadSectors) + " bad sectors");
    }
}

void SendSeek(TJobState &job, TJobHost &host)
{
    host.SendCommand("s" + HexText(job.CurTrack, 5) + "," + HexText(job.HeadNo, 1));
    job.SectorSeekSent = std::chrono::steady_clock::now();
    job.JobStep = 2;
}

// From the sector's seek to its dump, in milliseconds to the microsecond.
void NoteSectorTime(const TJobState &job, std::int32_t sector, const std::string &verdict, TJobHost &host)
{
    if (!host.NotesSectorTimes())
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - job.SectorSeekSent).count();
    char ms[32];
    std::snprintf(ms, sizeof ms, "%lld.%03lld ms", static_cast<long long>(us / 1000), static_cast<long long>(us % 1000));
    host.NoteSectorTime("track " + HexText(job.CurTrack, 5) + " head " + HexText(job.HeadNo, 1) + " sector "
                        + HexText(sector, 3) + ": " + ms + ", " + verdict.substr(0, verdict.find('\r')));
}

void LogSeek(TJobState &job, TJobHost &host)
{
    host.AppendLog("Read track:" + HexText(job.CurTrack, 5) + " head:" + HexText(job.HeadNo, 1)
                   + " sector:" + HexText(job.CurSector, 3));
    Epilogue(job, host);
}

// The track file is closed with its map final: every sector stored is in both.
void StopRead(TJobState &job, TJobHost &host)
{
    job.JobMode = 0;
    if (const std::string failure = CloseTrackOutput(job); !failure.empty())
        throw std::runtime_error(failure);
    host.AppendLogLine("Read stopped: " + std::to_string(job.SectorsStored) + " sectors stored");
}

// A dump that is not exactly the sector's digits is a bad sector, and so is one the drive
// answered with an error line: a dump shown after a failed seek or read is the buffer's old
// contents. Its place in the file is kept with zero bytes, so every later sector stays at its
// offset, and the log says so. The sector goes to the writer and the next seek out at once; the
// log names the sector's verdict only once its bytes are in the file, so a killed program
// keeps every sector it logged.
void Store(TJobState &job, std::string &replyText, TJobHost &host)
{
    const std::int32_t bytes = StrToInt(host.BytesText());
    const std::string hex = ExtractDumpHex(replyText, bytes);
    const bool good = job.SectorError.empty() && IsCompleteDump(hex, bytes);
    const std::int32_t sector = Wrap(std::int64_t{job.CurSector} - 1); // the one whose read went out last
    StoreSector(job, sector,
                good ? HexToBytes(hex) : std::string(static_cast<std::size_t>(std::max(bytes, 0)), '\0'),
                good ? TSectorMap::kGood : TSectorMap::kBad);
    if (job.RetryPass == 0) // a pass over bad sectors stores no new ones
        job.SectorsStored = Wrap(std::int64_t{job.SectorsStored} + 1);

    job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - 1);
    job.JobStep = 1;
    if (!good)
        ++job.BadSectors;
    else
        job.LastGood = std::chrono::steady_clock::now();
    const std::string verdict = good                     ? std::string("Ok\r\n")
                                : job.SectorError.empty() ? std::string("Bad\r\n")
                                                          : "Bad " + job.SectorError + "\r\n";
    job.SectorError.clear();
    NoteSectorTime(job, sector, verdict, host);
    job.Sectors.Set(job.CurTrack, sector, good ? TSectorMap::kGood : TSectorMap::kBad);
    host.SectorStatus(job.CurTrack, sector, good ? TSectorMap::kGood : TSectorMap::kBad);

    // A stop comes after the sector's answer is handled, before the next track's files are made.
    if (job.StopRequested && job.SectorsLeft != 0) {
        AwaitSectorStored(job);
        host.AppendLog(verdict);
        return StopRead(job, host);
    }
    if (job.RetryPass == 0)
        MoveToSectorToRead(job);
    else
        MoveToRetrySector(job);
    SendSeek(job, host);
    AwaitSectorStored(job);
    host.AppendLog(verdict);
    LogSeek(job, host);
}

} // namespace

void ReadStep(TJobState &job, std::string &replyText, TJobHost &host)
{
    // A write that failed since the last prompt ends the job before anything more goes out.
    CheckTrackOutput(job);
    // No sector is in flight before its read command goes out.
    if (job.StopRequested && (job.JobStep == 1 || job.JobStep == 2))
        return StopRead(job, host);
    switch (job.JobStep) {
    case 1:
        SendSeek(job, host);
        LogSeek(job, host);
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
