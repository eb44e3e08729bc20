// SPDX-License-Identifier: MIT
#pragma once
// Setting a job up from the window's fields. Planning checks every field and computes the
// record without touching the running job, so a refused set-up changes nothing; only a
// complete set-up is armed.

#include "transfer/JobState.h"
#include "transfer/TrackSurvey.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// The texts of the fields as typed.
struct TJobFields {
    std::string Track, EndTrack, Head, StartSector, EndSector, Bytes, Buffer;
};

struct TJobPlan {
    std::int32_t CurTrack = 0, EndTrack = 0, HeadNo = 0, CurSector = 0, EndSector = 0;
    std::int32_t TrackCount = 0, SectorsLeft = 0;
    std::string BufferCmd;      // read
    std::int32_t RetryPasses = 0; // read: passes over the bad sectors after the first
    std::int32_t SkipAfter = 0;   // read: bad sectors in a row that make the first pass jump ahead; 0 never
    std::string UCmdArg;        // write
    bool VerifyWrites = false, SkipSame = false; // write: Write Options; their reads take BufferCmd
    std::int32_t ByteCount = 0; // write
};

// A refused set-up; the message names the field or the figures.
class ESetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 1 to 8 hexadecimal digits, either case, surrounding spaces ignored, at most 7FFFFFFF.
std::int32_t ReadAddressField(const char *fieldName, const std::string &text);

TJobPlan PlanRead(const TJobFields &fields);
// The buffer display a job's reads use, from the Buffer field; refuses a control character.
std::string BufferDisplayCommand(const TJobFields &fields);
TJobPlan PlanWrite(const TJobFields &fields);

// The tracks and sectors a plan's job covers.
TRangeSpan RangeOf(const TJobPlan &plan);

// Bytes of source data a write job of this plan reads: 512 per sector, ByteCount of the last.
std::int64_t SourceBytesNeeded(const TJobPlan &plan);
void CheckSourceData(const TJobPlan &plan, std::size_t sourceSize);

// Leaves the job idle once its track writer has committed everything handed to it and closed
// the track file. A write that failed and that no prompt has reported yet is raised then, with
// what was kept, the job idle.
void EndJob(TJobState &job);
// Arms a read job of the whole range: creates the first track's file and map, waiting for the
// writer. Raises, leaving the job idle, when they cannot be created.
void StartRead(TJobState &job, const TJobPlan &plan);
// Arms a read job that goes on with the existing files of the range the survey found: it
// reads only the sectors their maps do not hold as good, each at its own offset. Raises,
// leaving the job idle, when the survey offers no resume or a file cannot be opened.
void StartResume(TJobState &job, const TJobPlan &plan, TTrackSurvey survey);
// Arms a write job on the given source bytes (already checked against the plan).
void StartWrite(TJobState &job, const TJobPlan &plan, std::string sourceData);
// Has the files of the current track and head opened (TrackOutput.h); the next prompt performs ReadSteps::kSeek.
void InitSaveTrack(TJobState &job);
