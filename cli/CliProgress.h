// SPDX-License-Identifier: MIT
#pragma once
// How far a job is, on standard error: on a terminal a bar redrawn in place, otherwise a plain
// line every few seconds and one at the end.

#include "console/JobEngine.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The window title's words for the job, with the rate: "Read 4,500 of 10,000 sectors, 45 %,
// 12 min left, 37.5 sectors/s"; a script's "Script 3 of 12".
std::string ProgressText(const TJobView &job, std::int64_t elapsedMs);
// "[#####.....] " for done of planned, width characters between the brackets.
std::string ProgressBar(std::int64_t done, std::int64_t planned, int width);

class TProgressOutput {
public:
    // terminal: out is one, so the bar can be redrawn in place; shared: other output goes to the
    // same terminal, so the bar steps aside for it.
    TProgressOutput(std::FILE *out, bool terminal, bool shared);
    // The job as it stands, about five times a second.
    void Update(const TJobView &job, std::int64_t elapsedMs);
    // Around other output to stream: the bar out of the way when that goes to its terminal, then back.
    void Hide(std::FILE *stream);
    void Show();
    // The job has ended: its last figures, on a line of their own.
    void Final(const TJobView &job, std::int64_t elapsedMs);

private:
    std::string Line(const TJobView &job, std::int64_t elapsedMs) const;
    void Draw();

    std::FILE *out_;
    bool terminal_, shared_;
    std::string shown_; // the bar on the terminal now; empty when hidden
    std::string bar_;   // the bar as last updated
    std::chrono::steady_clock::time_point lastLine_ {};
    bool anyLine_ = false;
};
