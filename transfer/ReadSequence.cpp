#include "transfer/ReadSequence.h"

#include "transfer/DriveCommands.h"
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
    OpenTrackOutput(job, job.Sectors.Span().FirstSectorOf(job.CurTrack));
}

// A later pass reopens the range's tracks with their maps as the disk has them, the files
// final by then: each track the pass reaches keeps what its file holds.
void TakeRangeMaps(TJobState &job)
{
    job.ResumeMaps.clear();
    for (TExistingTrack &file : SurveyTrackFiles(job.Sectors.Span()).Files)
        if (file.Problem.empty())
            job.ResumeMaps.emplace(file.Track, std::move(file.Map));
}

// The sectors the range's maps hold as bad, by track and sector.
void TakeBadSectors(TJobState &job)
{
    TakeRangeMaps(job);
    job.RetrySectors.clear();
    for (const auto &[track, map] : job.ResumeMaps) {
        const std::int64_t first = map.Layout().FirstSector;
        for (std::int64_t index = 0; first + index <= job.EndSector; ++index)
            if (map.Status(index) == TSectorMap::kBad)
                job.RetrySectors.emplace_back(track, static_cast<std::int32_t>(first + index));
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
    job.ReadingSkipped = false;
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
    job.JobStep = ReadSteps::kSeek;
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

// The sectors of a skipped run's stretch not yet good.
std::int64_t NotGood(const TJobState &job, std::int32_t track, std::int32_t first, std::int32_t last)
{
    std::int64_t count = 0;
    for (std::int32_t sector = first; sector <= last; ++sector)
        count += job.Sectors.Status(track, sector) != TSectorMap::kGood;
    return count;
}

// The next sector of the skipped runs to read, its track reopened when it is another; reopen
// opens it in any case (the runs' first).
void SeekInRuns(TJobState &job, bool reopen)
{
    while (job.RunIndex < job.SkippedRuns.size()) {
        const TJobState::TSkippedRun &run = job.SkippedRuns[job.RunIndex];
        std::int32_t &next = job.RunBackward ? job.RunBack : job.RunFront;
        const std::int32_t step = job.RunBackward ? -1 : 1;
        while (job.RunFront <= job.RunBack && job.Sectors.Status(run.Track, next) == TSectorMap::kGood)
            next += step;
        if (job.RunFront <= job.RunBack) {
            if (reopen || run.Track != job.CurTrack) {
                job.CurTrack = run.Track;
                OpenRetryTrack(job);
            }
            job.CurSector = next;
            return;
        }
        if (++job.RunIndex < job.SkippedRuns.size()) {
            job.RunFront = job.SkippedRuns[job.RunIndex].First;
            job.RunBack = job.SkippedRuns[job.RunIndex].Last;
            job.RunBackward = false;
            job.BadInARow = 0;
        }
    }
}

// The first pass over, the runs it skipped are read before any pass over the bad sectors.
bool StartSkippedPass(TJobState &job, TJobHost &host)
{
    if (job.SkippedRuns.empty() || job.ReadingSkipped || job.RetryPass > 0 || job.StopRequested)
        return false;
    std::int64_t left = 0;
    for (const TJobState::TSkippedRun &run : job.SkippedRuns)
        left += NotGood(job, run.Track, run.First, run.Last);
    if (left == 0)
        return false;
    if (const std::string failure = CloseTrackOutput(job); !failure.empty())
        throw std::runtime_error(failure);
    TakeRangeMaps(job);
    job.ReadingSkipped = true;
    job.RunIndex = 0;
    job.RunFront = job.SkippedRuns.front().First;
    job.RunBack = job.SkippedRuns.front().Last;
    job.RunBackward = false;
    job.BadInARow = 0;
    job.SectorsLeft = static_cast<std::int32_t>(left);
    job.SectorsPlanned = job.SectorsLeft;
    host.AppendLogLine("Reading the " + std::to_string(left) + " skipped sectors, each skipped stretch from both ends");
    SeekInRuns(job, true);
    job.JobStep = ReadSteps::kSeek;
    return true;
}

// After a sector of a skipped run: SkipAfter bad in a row turn the reading to the run's last
// sector, and as many more leave the run's middle untried.
void MoveInSkippedRuns(TJobState &job, std::int32_t sector, bool good)
{
    job.BadInARow = good ? 0 : job.BadInARow + 1;
    const TJobState::TSkippedRun &run = job.SkippedRuns[job.RunIndex];
    if (!job.RunBackward) {
        job.RunFront = sector + 1;
        if (job.BadInARow >= job.SkipAfter) {
            job.RunBackward = true;
            job.BadInARow = 0;
        }
    } else {
        job.RunBack = sector - 1;
        if (job.BadInARow >= job.SkipAfter && job.RunFront <= job.RunBack) {
            job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - NotGood(job, run.Track, job.RunFront, job.RunBack));
            job.RunBack = job.RunFront - 1;
        }
    }
    if (job.SectorsLeft != 0)
        SeekInRuns(job, false);
}

// In the first pass: SkipAfter bad sectors in a row leave the next ones untried. Returns what
// the log says of the jump; empty when there was none.
std::string SkipAfterBadRun(TJobState &job, bool good)
{
    if (job.SkipAfter <= 0)
        return {};
    if (good) {
        job.BadInARow = 0;
        job.SkipSize = 1;
        return {};
    }
    // A run that reaches the track's end jumps from the next track's first bad sector on.
    if (++job.BadInARow < job.SkipAfter || job.SectorsLeft == 0 || job.CurSector > job.EndSector)
        return {};
    const std::int32_t first = job.CurSector;
    const std::int32_t last = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{first} + job.SkipSize - 1, job.EndSector));
    const std::int64_t skipped = std::min<std::int64_t>(NotGood(job, job.CurTrack, first, last), job.SectorsLeft);
    job.SkippedRuns.push_back({job.CurTrack, first, last});
    job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - skipped);
    job.CurSector = last + 1;
    job.BadInARow = 0;
    job.SkipSize = std::min(job.SkipSize, 1 << 29) * 2;
    return "Skipped track " + HexText(job.CurTrack, 5) + " head " + HexText(job.HeadNo, 1) + " sectors "
           + HexText(first, 3) + " to " + HexText(last, 3) + " (" + std::to_string(last - first + 1) + ") after "
           + std::to_string(job.SkipAfter) + " bad in a row";
}

// Where the pass goes after a sector; what the log is to say of it.
std::string MoveOn(TJobState &job, std::int32_t sector, bool good)
{
    if (job.RetryPass > 0) {
        MoveToRetrySector(job);
        return {};
    }
    if (job.ReadingSkipped) {
        MoveInSkippedRuns(job, sector, good);
        return {};
    }
    std::string note = SkipAfterBadRun(job, good);
    MoveToSectorToRead(job);
    return note;
}

// What the final box says: the bad sectors, and the untried ones a jump left.
std::string ReadDoneText(const TJobState &job)
{
    const std::int64_t untried = job.SkippedRuns.empty() ? 0 : job.Sectors.Untried();
    if (job.BadSectors == 0 && untried == 0)
        return "Good read";
    std::string text = "Read done: " + std::to_string(job.BadSectors) + " bad sectors";
    if (untried > 0)
        text += ", " + std::to_string(untried) + " left untried";
    return text;
}

// The files are final before the box says how the job went.
void Epilogue(TJobState &job, TJobHost &host)
{
    // The sector field shows the sector whose read command went out last.
    host.ShowPosition(HexText(job.CurTrack, 5), HexText(job.LastRead, 3));
    if (job.SectorsLeft == 0) {
        if (StartSkippedPass(job, host) || StartRetryPass(job, host))
            return;
        job.JobMode = JobModes::kIdle;
        if (const std::string failure = CloseTrackOutput(job); !failure.empty())
            throw std::runtime_error(failure);
        host.ShowMessage(ReadDoneText(job));
    }
}

void SendSeek(TJobState &job, TJobHost &host)
{
    host.SendCommand(SeekCommand(job.CurTrack, job.HeadNo));
    job.SectorSeekSent = std::chrono::steady_clock::now();
    job.JobStep = ReadSteps::kReadCommand;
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
    job.JobMode = JobModes::kIdle;
    if (const std::string failure = CloseTrackOutput(job); !failure.empty())
        throw std::runtime_error(failure);
    host.AppendLogLine("Read stopped: " + std::to_string(job.SectorsStored) + " sectors stored");
}

// A dump whose layout does not hold (ReadDump) is a bad sector, and so is one the drive
// answered with an error line: a dump shown after a failed seek or read is the buffer's old
// contents. Its place in the file is kept with zero bytes, so every later sector stays at its
// offset, and the log says so. The sector goes to the writer and the next seek out at once; the
// log names the sector's verdict only once its bytes are in the file, so a killed program
// keeps every sector it logged.
void Store(TJobState &job, std::string &replyText, TJobHost &host)
{
    const std::int32_t bytes = StrToInt(host.BytesText());
    std::string data;
    const std::string problem = job.SectorError.empty() ? ReadDump(replyText, bytes, data) : std::string();
    const bool good = job.SectorError.empty() && problem.empty();
    if (!good)
        data.assign(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    const std::int32_t sector = Wrap(std::int64_t{job.CurSector} - 1); // the one whose read went out last
    StoreSector(job, sector, std::move(data), good ? TSectorMap::kGood : TSectorMap::kBad);
    if (job.RetryPass == 0) // a pass over bad sectors stores no new ones
        job.SectorsStored = Wrap(std::int64_t{job.SectorsStored} + 1);

    job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - 1);
    job.JobStep = ReadSteps::kSeek;
    job.StepBacks = 0;
    if (!good)
        ++job.BadSectors;
    else
        job.LastGood = std::chrono::steady_clock::now();
    const std::string verdict = good                     ? std::string("Ok\r\n")
                                : job.SectorError.empty() ? "Bad (" + problem + ")\r\n"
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
    const std::string note = MoveOn(job, sector, good);
    SendSeek(job, host);
    AwaitSectorStored(job);
    host.AppendLog(verdict);
    if (!note.empty())
        host.AppendLogLine(note);
    LogSeek(job, host);
}

} // namespace

void ReadStep(TJobState &job, std::string &replyText, TJobHost &host)
{
    // A write that failed since the last prompt ends the job before anything more goes out.
    CheckTrackOutput(job);
    // No sector is in flight before its read command goes out.
    if (job.StopRequested && (job.JobStep == ReadSteps::kSeek || job.JobStep == ReadSteps::kReadCommand))
        return StopRead(job, host);
    switch (job.JobStep) {
    case ReadSteps::kSeek:
        SendSeek(job, host);
        LogSeek(job, host);
        break;
    case ReadSteps::kReadCommand:
        host.SendCommand(ReadCommand(job.CurSector));
        job.LastRead = job.CurSector;
        job.CurSector = Wrap(std::int64_t{job.CurSector} + 1);
        job.JobStep = ReadSteps::kDisplay;
        host.AppendLog(".");
        Epilogue(job, host);
        break;
    case ReadSteps::kDisplay:
        replyText.clear();
        host.SendCommand(job.BufferCmd);
        job.JobStep = ReadSteps::kStore;
        host.AppendLog(".");
        Epilogue(job, host);
        break;
    case ReadSteps::kStore:
        Store(job, replyText, host);
        break;
    default:
        break;
    }
}
