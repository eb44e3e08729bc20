// SPDX-License-Identifier: MIT
#pragma once
// The times a front end keeps while a job runs, the same for the window and korvane-cli.

// The job's tick: how often the engine is asked whether the drive has gone quiet.
constexpr int kJobTickMs = 1000;
// A drive silent this long is named in the log (the job keeps waiting: a slow one may answer).
constexpr int kDriveSilenceMs = 10000;
// A read this long without a good sector says so in the title or the progress line...
constexpr int kNoGoodNoticeMs = 10000;
// ...and in the log, once every this long.
constexpr int kNoGoodLogMs = 60000;
// How long Ctrl-Z may go unanswered before the job is given up, nothing armed.
constexpr int kWakeMs = 10000;
// How often a lost port is tried again.
constexpr int kReopenMs = 1000;
