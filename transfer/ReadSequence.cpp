// SPDX-License-Identifier: MIT
#include "transfer/ReadSequence.h"

#include "transfer/Counted.h"
#include "transfer/DriveCommands.h"
#include "transfer/HexCodec.h"
#include "transfer/JobSetup.h"
#include "transfer/TrackOutput.h"
#include "transfer/TrackSurvey.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <vector>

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
            if (TSectorMap::Failed(map.Status(index)))
                job.RetrySectors.emplace_back(track, static_cast<std::int32_t>(first + index));
    }
}

// Once a pass is over with sectors bad and passes left, the next pass reads them again, the
// files final before their maps are looked at. The prompt after the pass's last seek runs the
// first sector's.
bool StartRetryPass(TJobState &job, TJobHost &host)
{
    // A phased read's bad sectors are in its maps, from any of its phases.
    if (job.RetryPass >= job.RetryPasses || (job.BadSectors == 0 && job.SkipAfter == 0) || job.StopRequested)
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
    job.PassStarted = std::chrono::steady_clock::now();
    job.PassPhase = TJobState::TReadPhase::Retry;
    host.AppendLogLine("Retry pass " + std::to_string(job.RetryPass) + " of " + std::to_string(job.RetryPasses) + ": "
                       + Counted(job.SectorsLeft, "bad sector"));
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

// A read with SkipAfter set goes in phases; without, it is the plain pass and its retries.
bool Phased(const TJobState &job)
{
    return job.SkipAfter > 0;
}

using TPhase = TJobState::TReadPhase;

// The trim phase's stretch holding a sector of the current track, or none.
const TJobState::TTrimRun *TrimRunAt(const TJobState &job, std::int32_t sector)
{
    for (const TJobState::TTrimRun &run : job.TrimRuns)
        if (run.Track == job.CurTrack && sector >= run.First && sector <= run.Last)
            return &run;
    return nullptr;
}

// The copy phase's sectors of the current track from..to: untried in its map as the track was
// opened (the phase goes forward, so none of them has been read since), outside the stretches
// left to trimming. Visits each such stretch of sectors in order until visit returns false.
void VisitCopySectors(const TJobState &job, std::int32_t from, std::int32_t to,
                      const std::function<bool(std::int32_t first, std::int32_t last)> &visit)
{
    // A window of the track at a time: the next sector to read is found without going through
    // every block to the track's end of a resumed map of many.
    constexpr std::int64_t kWindow = 4096;
    const std::int64_t base = job.TrackMap.Layout().FirstSector;
    std::vector<std::pair<std::int32_t, std::int32_t>> untried;
    for (std::int64_t low = from; low <= to; low += kWindow) {
        const std::int64_t high = std::min<std::int64_t>(low + kWindow - 1, to);
        untried.clear();
        job.TrackMap.VisitBlocks(low - base, high - base + 1, [&](std::int64_t first, std::int64_t end, char status) {
            if (status == TSectorMap::kUntried)
                untried.emplace_back(static_cast<std::int32_t>(base + first), static_cast<std::int32_t>(base + end - 1));
        });
        for (const auto &[blockFirst, last] : untried) {
            // In 64 bits: a track's last sector may be 7FFFFFFF.
            std::int64_t first = blockFirst;
            while (first <= last) {
                const auto sector = static_cast<std::int32_t>(first);
                if (const TJobState::TTrimRun *run = TrimRunAt(job, sector)) {
                    first = std::int64_t{run->Last} + 1;
                    continue;
                }
                std::int32_t stop = last;
                for (const TJobState::TTrimRun &run : job.TrimRuns)
                    if (run.Track == job.CurTrack && run.First > sector && run.First <= stop)
                        stop = run.First - 1;
                if (!visit(sector, stop))
                    return;
                first = std::int64_t{stop} + 1;
            }
        }
    }
}

std::int64_t CopySectorsIn(const TJobState &job, std::int32_t from, std::int32_t to)
{
    std::int64_t count = 0;
    VisitCopySectors(job, from, to, [&](std::int32_t first, std::int32_t last) {
        count += std::int64_t{last} - first + 1;
        return true;
    });
    return count;
}

// A failed sector's status without a read: its zeros go to the file again with it.
void Mark(TJobState &job, std::int32_t sector, char status, TJobHost &host)
{
    StoreSector(job, sector, std::string(static_cast<std::size_t>(std::max(StrToInt(host.BytesText()), 0)), '\0'),
                status);
    job.Sectors.Set(job.CurTrack, sector, status);
    host.SectorStatus(job.CurTrack, sector, status);
}

// A run trimmed from both sides: what lies between its failures is left to scraping, and the
// copy phase's failures beside it, whose neighbours are now read, are bad.
void EndTrimRun(TJobState &job, TJobHost &host)
{
    const TJobState::TTrimRun &run = job.TrimRuns[job.RunIndex];
    // In 64 bits: a track's last sector may be 7FFFFFFF.
    for (std::int64_t sector = job.RunFront; sector <= job.RunBack; ++sector)
        if (job.Sectors.Status(run.Track, static_cast<std::int32_t>(sector)) == TSectorMap::kUntried) {
            Mark(job, static_cast<std::int32_t>(sector), TSectorMap::kNonScraped, host);
            job.SectorsStored = Wrap(std::int64_t{job.SectorsStored} + 1);
            job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - 1);
        }
    for (std::int64_t sector = std::int64_t{run.First} - 1;
         sector >= 0 && job.Sectors.Status(run.Track, static_cast<std::int32_t>(sector)) == TSectorMap::kNonTrimmed; --sector)
        Mark(job, static_cast<std::int32_t>(sector), TSectorMap::kBad, host);
    for (std::int64_t sector = std::int64_t{run.Last} + 1;
         sector <= job.EndSector && job.Sectors.Status(run.Track, static_cast<std::int32_t>(sector)) == TSectorMap::kNonTrimmed;
         ++sector)
        Mark(job, static_cast<std::int32_t>(sector), TSectorMap::kBad, host);
}

// The next sector of the trim phase, its track reopened when it is another; reopen opens it in
// any case (the phase's first).
void SeekInTrim(TJobState &job, bool reopen, TJobHost &host)
{
    while (job.RunIndex < job.TrimRuns.size()) {
        const TJobState::TTrimRun &run = job.TrimRuns[job.RunIndex];
        // A sector already good (a resumed job's) is not read again.
        std::int32_t &next = job.RunFar ? job.RunBack : job.RunFront;
        const std::int32_t step = job.RunFar ? -1 : 1;
        while (job.RunFront <= job.RunBack && job.Sectors.Status(run.Track, next) != TSectorMap::kUntried)
            next += step;
        if (job.RunFront <= job.RunBack) {
            if (reopen || run.Track != job.CurTrack) {
                job.CurTrack = run.Track;
                OpenRetryTrack(job);
                reopen = false;
            }
            job.CurSector = next;
            return;
        }
        if (!reopen && run.Track == job.CurTrack)
            EndTrimRun(job, host);
        if (++job.RunIndex < job.TrimRuns.size()) {
            job.RunFront = job.TrimRuns[job.RunIndex].First;
            job.RunBack = job.TrimRuns[job.RunIndex].Last;
            job.RunFar = job.TrimRuns[job.RunIndex].FromBack;
        }
    }
}

// After a sector of the trim phase: a failure from the far edge turns the reading to the near
// edge, and one from there ends the run.
void AdvanceTrim(TJobState &job, std::int32_t sector, bool good, TJobHost &host)
{
    if (job.RunFar) {
        job.RunBack = sector - 1;
        if (!good)
            job.RunFar = false;
    } else {
        if (sector < job.RunBack)
            job.RunFront = sector + 1;
        else
            job.RunBack = sector - 1; // the run's last sector: nothing of it is left
        if (!good) {
            EndTrimRun(job, host);
            job.RunBack = job.RunFront - 1;
        }
    }
}

void MoveInTrim(TJobState &job, std::int32_t sector, bool good, TJobHost &host)
{
    AdvanceTrim(job, sector, good, host);
    // The run's end is handled here even when it was the phase's last sector.
    SeekInTrim(job, false, host);
}

// The copy phase over, the untried stretches beside its failures are trimmed.
bool StartTrimPhase(TJobState &job, TJobHost &host)
{
    if (job.StopRequested)
        return false;
    if (const std::string failure = CloseTrackOutput(job); !failure.empty())
        throw std::runtime_error(failure);
    TakeRangeMaps(job);
    job.TrimRuns.clear();
    for (const auto &[track, map] : job.ResumeMaps)
        AddTrimRuns(map, job.EndSector, job.TrimRuns);
    std::int64_t untried = 0;
    for (const TJobState::TTrimRun &run : job.TrimRuns)
        untried += std::int64_t{run.Last} - run.First + 1;
    if (untried == 0)
        return false;
    job.RunIndex = 0;
    job.RunFront = job.TrimRuns.front().First;
    job.RunBack = job.TrimRuns.front().Last;
    job.RunFar = job.TrimRuns.front().FromBack;
    job.SectorsLeft = static_cast<std::int32_t>(untried);
    job.SectorsPlanned = job.SectorsLeft;
    job.BadSectors = 0;
    job.PassStarted = std::chrono::steady_clock::now();
    job.PassPhase = TPhase::Trim;
    const std::size_t runs = job.TrimRuns.size();
    host.AppendLogLine("Trimming: " + Counted(static_cast<std::int64_t>(runs), "stretch", "stretches") + ", "
                       + Counted(untried, "sector") + " untried");
    SeekInTrim(job, true, host);
    job.JobStep = ReadSteps::kSeek;
    return true;
}

// The trim phase over, what it left between failures ('/') is read once, forward.
bool StartScrapePhase(TJobState &job, TJobHost &host)
{
    if (job.StopRequested)
        return false;
    if (const std::string failure = CloseTrackOutput(job); !failure.empty())
        throw std::runtime_error(failure);
    TakeRangeMaps(job);
    job.RetrySectors.clear();
    for (const auto &[track, map] : job.ResumeMaps)
        map.VisitBlocks(0, std::int64_t{job.EndSector} - map.Layout().FirstSector + 1,
                        [&, track = track, base = map.Layout().FirstSector](std::int64_t first, std::int64_t end, char status) {
                            if (status == TSectorMap::kNonScraped)
                                for (std::int64_t index = first; index < end; ++index)
                                    job.RetrySectors.emplace_back(track, static_cast<std::int32_t>(base + index));
                        });
    if (job.RetrySectors.empty())
        return false;
    job.RetryNext = 0;
    job.SectorsLeft = static_cast<std::int32_t>(job.RetrySectors.size());
    job.SectorsPlanned = job.SectorsLeft;
    job.BadSectors = 0;
    job.PassStarted = std::chrono::steady_clock::now();
    job.PassPhase = TPhase::Scrape;
    host.AppendLogLine("Scraping: " + Counted(job.SectorsLeft, "sector"));
    job.CurTrack = job.RetrySectors.front().first;
    job.CurSector = job.RetrySectors.front().second;
    OpenRetryTrack(job);
    job.JobStep = ReadSteps::kSeek;
    return true;
}

// In the copy phase, whether a bad sector now makes it jump: the SkipAfter-th in a row with
// sectors of the phase left on the track after it.
bool JumpsAfterBad(const TJobState &job)
{
    return job.BadInARow + 1 >= job.SkipAfter && job.SectorsLeft > 1 && job.CurSector <= job.EndSector
           && CopySectorsIn(job, job.CurSector, job.EndSector) > 0;
}

// In the copy phase: SkipAfter bad sectors in a row leave the rest of the track untried, for
// the trim phase to read from its far end. Jumping to the track's end rather than by a doubling
// step keeps a damaged stretch to one failed read here however long it is, and the trim reads
// every good sector beyond it before its second. Returns what the log says of the jump; empty
// when there was none.
std::string SkipAfterBadRun(TJobState &job, bool good)
{
    if (good) {
        job.BadInARow = 0;
        return {};
    }
    // A run that reaches the track's end has nothing left to leave.
    if (++job.BadInARow < job.SkipAfter || job.SectorsLeft == 0 || job.CurSector > job.EndSector)
        return {};
    const std::int32_t first = job.CurSector;
    const std::int32_t last = job.EndSector;
    const std::int64_t skipped = std::min<std::int64_t>(CopySectorsIn(job, first, last), job.SectorsLeft);
    if (skipped == 0)
        return {};
    job.SectorsLeft = Wrap(std::int64_t{job.SectorsLeft} - skipped);
    job.CurSector = last + 1;
    job.BadInARow = 0;
    return "Skipped track " + HexText(job.CurTrack, 5) + " head " + HexText(job.HeadNo, 1) + " sectors "
           + HexText(first, 3) + " to " + HexText(last, 3) + " (" + std::to_string(skipped) + ") after "
           + std::to_string(job.SkipAfter) + " bad in a row";
}

// Where the pass goes after a sector; what the log is to say of it.
std::string MoveOn(TJobState &job, std::int32_t sector, bool good, TJobHost &host)
{
    if (job.RetryPass > 0 || job.Phase == TPhase::Scrape) {
        MoveToRetrySector(job);
        return {};
    }
    if (job.Phase == TPhase::Trim) {
        MoveInTrim(job, sector, good, host);
        return {};
    }
    if (!Phased(job)) {
        MoveToSectorToRead(job);
        return {};
    }
    std::string note = SkipAfterBadRun(job, good);
    const std::int32_t track = job.CurTrack, next = job.CurSector;
    MoveToCopySector(job);
    // A run of bad sectors is of sectors this pass read one after the other on one track: a
    // track change, or sectors passed over unread (held already, or left to trimming), ends it.
    if (job.CurTrack != track || job.CurSector != next)
        job.BadInARow = 0;
    return note;
}

// After a pass with SectorsLeft at 0, the next phase or pass; false when the job is done.
bool StartNextPass(TJobState &job, TJobHost &host)
{
    if (Phased(job) && job.Phase == TPhase::Copy) {
        job.Phase = TPhase::Trim;
        if (StartTrimPhase(job, host))
            return true;
    }
    if (Phased(job) && job.Phase == TPhase::Trim) {
        job.Phase = TPhase::Scrape;
        if (StartScrapePhase(job, host))
            return true;
    }
    if (Phased(job))
        job.Phase = TPhase::Retry;
    return StartRetryPass(job, host);
}

// What the final box says: the bad sectors, and the untried ones a stop in the phases left.
std::string ReadDoneText(const TJobState &job)
{
    const std::int64_t bad = Phased(job) ? job.Sectors.Bad() : job.BadSectors;
    const std::int64_t untried = Phased(job) ? job.Sectors.Untried() : 0;
    if (bad == 0 && untried == 0)
        return "Good read";
    std::string text = "Read done: " + Counted(bad, "bad sector");
    if (untried > 0)
        text += ", " + std::to_string(untried) + " left untried";
    return text;
}

// A stop at a pass's last sector keeps the passes after it from starting: whether one had
// sectors to read.
bool PassesLeft(const TJobState &job)
{
    const bool retriesLeft = job.RetryPass < job.RetryPasses;
    if (!Phased(job))
        return retriesLeft && job.BadSectors > 0;
    return job.Sectors.Untried() > 0 || job.Sectors.Count(TSectorMap::kNonTrimmed) > 0
           || job.Sectors.Count(TSectorMap::kNonScraped) > 0 || (retriesLeft && job.Sectors.Bad() > 0);
}

// The files are final before the box says how the job went. A job stopped where a pass ended,
// with more to read, stopped; it did not finish.
void Epilogue(TJobState &job, TJobHost &host)
{
    // The sector field shows the sector whose read command went out last.
    host.ShowPosition(HexText(job.CurTrack, 5), HexText(job.LastRead, 3));
    if (job.SectorsLeft == 0) {
        if (StartNextPass(job, host))
            return;
        job.JobMode = JobModes::kIdle;
        if (const std::string failure = CloseTrackOutput(job); !failure.empty())
            throw std::runtime_error(failure);
        if (job.StopRequested && PassesLeft(job))
            host.AppendLogLine("Read stopped: " + Counted(job.SectorsStored, "sector") + " stored");
        else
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

// The seek after a pass's last sector reads nothing: it only brings the prompt that runs what
// comes next, so it has no progress line, which the drive's echo would otherwise run on into
// once the job has ended.
void LogSeek(TJobState &job, TJobHost &host)
{
    if (job.SectorsLeft != 0)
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
    host.AppendLogLine("Read stopped: " + Counted(job.SectorsStored, "sector") + " stored");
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
    // The copy phase's failure that makes it jump is left for trimming; every other is bad.
    const char status = good                                                                 ? TSectorMap::kGood
                        : Phased(job) && job.Phase == TPhase::Copy && JumpsAfterBad(job) ? TSectorMap::kNonTrimmed
                                                                                           : TSectorMap::kBad;
    StoreSector(job, sector, std::move(data), status);
    // A pass over bad sectors, and the scrape phase, store no new ones.
    if (job.RetryPass == 0 && job.Phase != TPhase::Scrape)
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
    job.Sectors.Set(job.CurTrack, sector, status);
    host.SectorStatus(job.CurTrack, sector, status);

    // A stop comes after the sector's answer is handled, before the next track's files are made.
    if (job.StopRequested && job.SectorsLeft != 0) {
        // A run whose near edge has just failed ends as it would going on: the copy phase's
        // failure beside it bad, its middle left to scraping. A Resume's trim would not reach
        // that failure past this sector's bad status, and would leave it non-trimmed for good.
        if (job.Phase == TPhase::Trim && job.RetryPass == 0)
            AdvanceTrim(job, sector, good, host);
        AwaitSectorStored(job);
        host.AppendLog(verdict);
        return StopRead(job, host);
    }
    const std::string note = MoveOn(job, sector, good, host);
    SendSeek(job, host);
    AwaitSectorStored(job);
    host.AppendLog(verdict);
    if (!note.empty())
        host.AppendLogLine(note);
    LogSeek(job, host);
}

} // namespace

void AddTrimRuns(const TSectorMap &map, std::int32_t endSector, std::vector<TJobState::TTrimRun> &runs)
{
    const std::int64_t base = map.Layout().FirstSector;
    std::vector<std::tuple<std::int64_t, std::int64_t, char>> blocks;
    map.VisitBlocks(0, std::int64_t{endSector} - base + 1,
                    [&](std::int64_t first, std::int64_t end, char status) { blocks.emplace_back(first, end, status); });
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [first, end, status] = blocks[i];
        const bool failedBefore = i > 0 && TSectorMap::Failed(std::get<2>(blocks[i - 1]));
        const bool failedAfter = i + 1 < blocks.size() && TSectorMap::Failed(std::get<2>(blocks[i + 1]));
        if (status == TSectorMap::kUntried && (failedBefore || failedAfter))
            runs.push_back({map.Layout().Track, static_cast<std::int32_t>(base + first),
                            static_cast<std::int32_t>(base + end - 1), failedBefore && !failedAfter});
    }
}

void MoveToCopySector(TJobState &job)
{
    while (job.SectorsLeft != 0) {
        std::int32_t found = -1;
        if (job.CurSector <= job.EndSector)
            VisitCopySectors(job, job.CurSector, job.EndSector, [&](std::int32_t first, std::int32_t) {
                found = first;
                return false;
            });
        if (found >= 0) {
            job.CurSector = found;
            return;
        }
        // No track past the range's last is opened, whatever the count says.
        if (job.CurTrack >= job.Sectors.Span().LastTrack) {
            job.SectorsLeft = 0;
            return;
        }
        // The writer closes the track before it opens the next one.
        job.CurTrack = Wrap(std::int64_t{job.CurTrack} + 1);
        job.CurSector = 0;
        InitSaveTrack(job);
    }
}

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
