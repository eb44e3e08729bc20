// SPDX-License-Identifier: MIT
#pragma once
// How far a job is, in words for the window title: "Read 4,500 of 10,000 sectors (5,120,000
// bytes), 45 %, 12 min left".

#include <cstdint>
#include <string>

// 10000 as "10,000".
std::string GroupedNumber(std::int64_t value);

// done of planned sectors after elapsedMs; the time left is the pace so far carried forward,
// left out until a sector is done. A read's later pass over some of its sectors is named
// (pass, e.g. "retry pass 1 of 4"), and its figures are that pass's alone: "Read, retry pass 1
// of 4: 1 of 4 sectors, 25 %, 3 s left".
std::string JobProgressText(bool write, std::int64_t done, std::int64_t planned, std::int64_t elapsedMs,
                            const std::string &pass = {});

// The name of a read's pass after its first, as the progress names it; empty for the first.
// phase: TJobState::TReadPhase's value.
std::string ReadPassName(std::uint8_t phase, std::int32_t retryPass, std::int32_t retryPasses);

// A write's sectors by what became of them, when Write Options are on: "3 written, 2 same,
// 5 verified" (the parts that apply).
std::string WriteCountsText(bool skipSame, bool verify, std::int64_t written, std::int64_t same, std::int64_t verified);

// Where a sector is, as the log names it: "track 00012 head 0 sector 03F".
std::string SectorPosition(std::int32_t track, std::int32_t head, std::int32_t sector);

// How long a read has gone without a good sector: "no good sector for 40 s", "… for 2 min"
// (whole minutes from one minute on).
std::string NoGoodSectorText(std::int64_t ms);
