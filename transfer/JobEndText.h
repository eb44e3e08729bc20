// SPDX-License-Identifier: MIT
#pragma once
// What the box at the end of a read or write job says: the job's name for its title, a first
// line that says how it ended, and a line counting its sectors by what became of them.

#include "transfer/JobState.h"

#include <string>

enum class TJobEnd { Finished, Stopped, Failed };

// "Read" or "Write"; empty for any other job.
std::string JobTitle(std::int32_t mode);

// The first line of a stopped job's box, "Read stopped"; a finished one's comes from its last
// step ("Good read"), a failed one's is the failure.
std::string StoppedText(std::int32_t mode);

// The sectors of the job by what became of them, and how it ended: a read's range as the maps
// in the working folder hold it once its files are final, "Stopped: 252 sectors, 129 good, 3 bad, 120 untried"; a write's, "Finished: 32
// sectors, 30 written, 2 same, 0 failed, 0 untried" (same, and verified, when those options are
// on). A failed write counts the sector it was on as failed.
std::string JobCountsText(const TJobState &job, std::int32_t mode, TJobEnd end);
