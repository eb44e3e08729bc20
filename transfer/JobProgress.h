#pragma once
// How far a job is, in words for the window title: "Read 4,500 of 10,000 sectors, 45 %,
// 12 min left".

#include <cstdint>
#include <string>

// 10000 as "10,000".
std::string GroupedNumber(std::int64_t value);

// done of planned sectors after elapsedMs; the time left is the pace so far carried forward,
// left out until a sector is done.
std::string JobProgressText(bool write, std::int64_t done, std::int64_t planned, std::int64_t elapsedMs);

// How long a read has gone without a good sector: "no good sector for 40 s", "… for 2 min"
// (whole minutes from one minute on).
std::string NoGoodSectorText(std::int64_t ms);
