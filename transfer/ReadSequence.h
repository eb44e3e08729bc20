// SPDX-License-Identifier: MIT
#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <string>
#include <vector>

// One prompt's worth of a read job: seek, read, buffer display, then store and seek again.
// replyText is everything received since ReadSteps::kDisplay last emptied it.
void ReadStep(TJobState &job, std::string &replyText, TJobHost &host);

// A phased read's trim phase reads each untried stretch of a track's map beside a failed sector
// (within sectors up to endSector): adds them to runs, in order.
void AddTrimRuns(const TSectorMap &map, std::int32_t endSector, std::vector<TJobState::TTrimRun> &runs);
// The copy phase's next sector from CurSector on: untried, outside job.TrimRuns; the tracks
// after the current one opened in turn. Nothing moves once SectorsLeft is 0.
void MoveToCopySector(TJobState &job);
