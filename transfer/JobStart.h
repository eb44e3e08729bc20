// SPDX-License-Identifier: MIT
#pragma once
// From a start request to the set-up the job engine arms, for the window's Start and the
// command line alike: the plan with the job's options, and what a read does with the range's
// existing track files once the user has said.

#include "transfer/JobSetup.h"
#include "transfer/TrackSurvey.h"

#include <cstdint>
#include <functional>
#include <string>

struct TJobState;

// The set-up the engine runs on its job when it arms it; empty for none.
using TJobStart = std::function<void(TJobState &)>;

// How a read treats bad sectors (Read Options).
struct TReadOptions {
    static constexpr std::int32_t kMaxRetries = 99, kMaxSkipAfter = 999; // what may be asked for
    std::int32_t RetryPasses = 0; // passes over the bad sectors after the first
    std::int32_t SkipAfter = 0;   // bad sectors in a row that make the first pass jump ahead; 0 never
};

// How a write treats its sectors (Write Options).
struct TWriteOptions {
    bool Verify = false, SkipSame = false;
};

TJobPlan PlanReadJob(const TJobFields &fields, const TReadOptions &options);
// The options' reads take the display of the Buffer field, checked only when they are on.
TJobPlan PlanWriteJob(const TJobFields &fields, const TWriteOptions &options);

// What the user said about the range's existing track files.
enum class TExistingFiles { Resume, Overwrite, Cancel };

// A read of the range: of every sector when the survey found no file or the user says
// Overwrite, of those the maps do not hold as good for Resume (when the files allow it); none
// for Cancel or a resume the files do not allow.
TJobStart ReadJobStart(const TJobPlan &plan, TTrackSurvey survey, TExistingFiles choice);
// A read's track files must fit on the folder's disk, beside what the range's existing files
// already take up: a range typed too large (an end sector of 7FFFFFFF) would otherwise fill it
// with a refused sector's zeros at a time. Raises ESetupError naming both sizes.
void CheckRoomForTrackFiles(const TJobPlan &plan, const TTrackSurvey &survey, const std::string &folder = ".");
// Every existing track file of the range can be written, so that a job over them does not fail
// on a later track after emptying the first: raises ESetupError naming the file and the reason.
void CheckTrackFilesWritable(const TTrackSurvey &survey, const std::string &folder = ".");
// Both checks, as the window's Start and korvane-cli make them before anything is sent.
void CheckTrackFilesBeforeRead(const TJobPlan &plan, const TTrackSurvey &survey, const std::string &folder = ".");
// A write of the source bytes (already checked against the plan).
TJobStart WriteJobStart(const TJobPlan &plan, std::string sourceData);
