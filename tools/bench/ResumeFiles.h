// SPDX-License-Identifier: MIT
// The track file a resume job finds: the job's range of one track, untried, at the front of a
// file whose map goes on far beyond it, block after block of good and bad sectors, as a track
// read many times over a damaged surface leaves it.
#pragma once

#include "Workload.h"

#include <cstdint>
#include <string>

namespace bench {

// Writes the range's track file and its map in dir: the range's sectors untried, then
// `blocks` blocks of one sector each, good and bad in turn (0: nothing beyond the range). The
// file is as long as the map (unwritten, so sparse): a map never vouches for bytes past the
// end. The map's text is written here, not by the program. Empty, or what went wrong.
std::string WriteResumeFiles(const std::string &dir, const TJobRange &range, std::int64_t blocks);
// Empty when the track file's first sectors hold exactly the image's sectors of the range.
std::string CheckResumedTrack(const std::string &dir, const std::string &imagePath, const TJobRange &range);

} // namespace bench
