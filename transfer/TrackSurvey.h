// SPDX-License-Identifier: MIT
#pragma once
// What a read job's range already has in the working folder, looked at before Start writes
// anything: which track files exist, whether each has a sector map of the layout the job would
// give it, and how many of the range's sectors those maps hold as good, bad or untried.

#include "transfer/RangeMap.h"
#include "transfer/SectorMap.h"

#include <cstdint>
#include <string>
#include <vector>

struct TJobPlan;

struct TExistingTrack {
    std::int32_t Track = 0;
    std::string FileName;
    std::string Problem; // why the file cannot be resumed; empty when it can
    std::int32_t MapFirstSector = -1; // when its map lays the file out from another start sector: that one
    TSectorMap Map;      // when it can: its map, covering at least the range's sectors of the track
};

struct TTrackSurvey {
    std::vector<TExistingTrack> Files; // the range's existing track files, by track
    // The range's sectors in the files that can be resumed; Bad counts every failed kind.
    std::int64_t Good = 0, Bad = 0, Untried = 0;

    bool Any() const { return !Files.empty(); }
    // Every existing file has a map of the layout this range gives it.
    bool CanResume() const;
    // The question for the user: the counts and the three choices, or, when a file cannot be
    // resumed, which and why, with Overwrite and Cancel.
    std::string Question() const;
};

// Looks at the folder, the working folder unless named. A map whose track file is gone counts
// for nothing: the job replaces it. Raises std::runtime_error when the folder cannot be listed.
TTrackSurvey SurveyTrackFiles(const TRangeSpan &range, const std::string &folder = ".");
// The range a job plan reads.
TTrackSurvey SurveyTrackFiles(const TJobPlan &plan, const std::string &folder = ".");
