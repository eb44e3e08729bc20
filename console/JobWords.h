// SPDX-License-Identifier: MIT
#pragma once
// The words the window's title and korvane-cli's progress line give a job, from the engine's
// view of it; each front end puts them together in its own way.
#include "console/JobEngine.h"

#include <cstdint>
#include <string>

struct TJobWords {
    std::string Progress; // the script's line, or the sectors done with the time left
    std::string Counts;   // a write's written, same and verified sectors; empty otherwise
    std::string NoGood;   // a read gone noticeMs or more without a good sector; empty otherwise
    std::int64_t PassMs = 0; // how long the pass the figures are of has run: the job's time but in a read's later passes
};

TJobWords JobWordsOf(const TJobView &job, std::int64_t elapsedMs, std::int64_t noticeMs);
