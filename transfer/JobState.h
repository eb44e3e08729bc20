// SPDX-License-Identifier: MIT
#pragma once
// The one transfer job the program runs at a time. It lives as long as the program; nothing
// resets it between jobs, each field keeps its last value until a set-up or a step changes it.

#include "transfer/DriveAnswer.h"
#include "transfer/JobFiles.h"
#include "transfer/JobSteps.h"
#include "transfer/RangeMap.h"
#include "transfer/SectorMap.h"
#include "transfer/TrackWriter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One command line of a script, as it goes to the drive.
struct TScriptLine {
    std::string Text;
    bool IgnoreError = false; // the drive refusing it does not stop the script
    int LineNumber = 0;       // in the script's file; 0 for a line not from a file
    bool operator==(const TScriptLine &) const = default;
};

struct TJobState {
    std::int32_t JobMode = JobModes::kIdle; // JobModes (transfer/JobSteps.h)
    std::uint8_t JobStep = 0;     // step the next prompt runs: ReadSteps or WriteSteps
    std::int32_t CurTrack = 0;
    std::int32_t HeadNo = 0;      // head of the whole job
    std::int32_t CurSector = 0;
    std::int32_t EndTrack = 0;    // last track as typed; set-up arithmetic only
    std::int32_t EndSector = 0;   // last sector of every track
    std::int32_t TrackCount = 0;  // set-up arithmetic only
    std::int32_t SectorsLeft = 0; // the job ends when a step brings it to exactly 0
    std::string BufferCmd;        // read: the buffer display command
    std::string UCmdArg;          // write: decimal text after "U"
    std::int32_t ByteCount = 0;   // write: data bytes per sector
    std::int32_t ByteIndex = 0;   // write: 1-based index of the next byte within the sector
    std::int32_t DataOffset = 0;  // write: offset in SourceData of the current sector
    std::string SourceData;       // write: every byte of the source file
    // Read: the current track's files, written on the writer's own thread.
    TTrackWriter TrackWriter;
    // Read: a hold on a track file, taken before the job writes it and kept until the job ends,
    // raising when another job holds it (the engine's lock files); none where no host gives it.
    std::function<std::shared_ptr<void>(const std::string &fileName)> HoldTrackFile;
    std::map<std::string, std::shared_ptr<void>> TrackHolds; // by file name
    // Read: the current track's sector map as the track was opened: the job reads the sectors it
    // does not hold as good. The writer keeps the map that goes on disk.
    TSectorMap TrackMap;
    // Read: the maps of the existing track files a resumed job goes on with, by track; a track
    // leaves it when the job reaches it.
    std::map<std::int32_t, TSectorMap> ResumeMaps;
    std::int32_t BadSectors = 0;  // read: sectors of the pass under way whose dump was not complete
    // Read: after the first pass, the sectors the maps hold as bad are read again, one pass at a
    // time, each in the direction opposite to the one before (the first from the range's end).
    std::int32_t RetryPasses = 0; // passes asked for at Start
    std::int32_t RetryPass = 0;   // the pass under way; 0 the first
    std::vector<std::pair<std::int32_t, std::int32_t>> RetrySectors; // the pass's tracks and sectors, in its order
    std::size_t RetryNext = 0;    // the entry being read
    // Read: with SkipAfter set (0: never) the read goes in phases, as ddrescue's do, so that the
    // good sectors come first and a damaged stretch costs few failed reads. Copy: the first pass,
    // whose SkipAfter-th bad sector in a row ('*') leaves the rest of its track untried. Trim:
    // each untried stretch beside a failure is read from its far edge back until a failure, then
    // from its near edge on until one; what lies between becomes '/'. Scrape: each '/' read once,
    // forward. Retry: the passes over the bad sectors ('-').
    enum class TReadPhase : std::uint8_t { Copy, Trim, Scrape, Retry };
    TReadPhase Phase = TReadPhase::Copy;
    // The phase of the pass last started, whose sectors SectorsPlanned counts: Phase moves on
    // past a phase with nothing to read, and past the last one at the job's end.
    TReadPhase PassPhase = TReadPhase::Copy;
    std::int32_t SkipAfter = 0, BadInARow = 0;
    // An untried stretch the trim phase reads: from its last sector back first when FromBack
    // (a failure lies before it), else only from its first on.
    struct TTrimRun {
        std::int32_t Track = 0, First = 0, Last = 0;
        bool FromBack = true;
    };
    // The stretches the trim phase reads; in the copy phase of a resumed job, those its maps
    // already left to trimming, which the copy phase does not read.
    std::vector<TTrimRun> TrimRuns;
    std::size_t RunIndex = 0;
    std::int32_t RunFront = 0, RunBack = 0; // the run's sectors not yet read lie between them
    bool RunFar = false;                    // reading from the run's far edge back
    // Read: when the job started or last stored a good sector, and when the current sector's
    // seek went out.
    std::chrono::steady_clock::time_point LastGood, SectorSeekSent;
    // Read: when the pass under way began (a phase, a retry pass), whose own pace the time left
    // carries forward; the first pass's is the job's start.
    std::chrono::steady_clock::time_point PassStarted;
    // Read: every sector of the range as the job knows it, for a picture of the range; its span
    // is the range whose maps the later passes look at again.
    TRangeMap Sectors;
    // Read: the sector whose read command went out last, the one a front end shows; a track
    // change moves CurSector on without making this one less.
    std::int32_t LastRead = 0;
    // Read: sectors this job has handed to the track writer; once the writer has finished, the
    // sectors the maps on disk name.
    std::int32_t SectorsStored = 0;
    std::int32_t SectorsPlanned = 0; // what SectorsLeft was when the job was armed
    std::int32_t SectorsWritten = 0; // write: sectors whose "w" the drive has answered without error
    // Write: each sector read back and compared once its "w" is answered; each sector read first
    // and left as it is when it already holds the source bytes. Their reads use BufferCmd.
    bool VerifyWrites = false, SkipSame = false;
    std::int32_t SectorsSame = 0, SectorsVerified = 0;
    std::int32_t VerifyTrack = 0, VerifySector = 0, VerifyOffset = 0; // the sector written last
    // Write: the prompt due answers an item of a sector's reads, whose refusal is the sector's
    // answer, not the end of the job.
    bool InWriteReads() const
    {
        return JobMode == JobModes::kWrite
               && ((JobStep >= WriteSteps::kVerifyRead && JobStep <= WriteSteps::kVerifyCompare)
                   || JobStep == WriteSteps::kSameDisplay || JobStep == WriteSteps::kSameCompare);
    }
    // The drive's answer to the item sent last; its error marker is the user's setting.
    TDriveAnswer Answer;
    // Read: the drive's error line for the sector being read, which makes it a bad sector.
    std::string SectorError;
    // A job step is waiting for a buffer display: the drive's text is gathered for it.
    bool AwaitsDump() const
    {
        return (JobMode == JobModes::kRead && JobStep == ReadSteps::kStore)
               || (JobMode == JobModes::kWrite
                   && (JobStep == WriteSteps::kVerifyCompare || JobStep == WriteSteps::kSameCompare));
    }
    // Write: the sector the item sent last belongs to, named when the drive refuses it.
    std::int32_t ItemTrack = 0, ItemSector = 0;
    // Script: the lines sent one per prompt; ScriptNext is how many have gone out.
    std::vector<TScriptLine> ScriptLines;
    std::size_t ScriptNext = 0;
    // A prompt came that answers none of the job's items: nothing is taken from the answers until
    // the drive has answered the item sent last, and then the job goes back to the start of its
    // sector. StepBacks counts the times in a row the job went back to the sector StepBackAt.
    bool OutOfStep = false;
    int StepBacks = 0;
    std::pair<std::int32_t, std::int32_t> StepBackAt{0, -1};
    // The user asked the job to stop at its next safe point.
    bool StopRequested = false;
};

// 32-bit wrapping arithmetic, as the counters are specified, without signed overflow.
inline std::int32_t Wrap(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
