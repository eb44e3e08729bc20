// SPDX-License-Identifier: MIT
#pragma once
// A read range's track files laid end to end in one image file, with one map in GNU ddrescue's
// format for the whole image, so that other recovery tools read the range as one disk.

#include "transfer/RangeMap.h"

#include <cstdint>
#include <string>

// What the image will hold, checked before anything is written.
struct TImagePlan {
    TRangeSpan Span;
    std::int64_t Bytes = 0; // 512 a sector of the range
    std::int64_t Good = 0, Bad = 0, Untried = 0;
};

// Every track file of the range in the folder, with its map laid out from the range's start
// sector for its track. Raises std::runtime_error naming the first track file that is missing,
// has no usable map, or was laid out from another start sector.
TImagePlan PlanImage(const TRangeSpan &span, const std::string &folder);

// Raises std::runtime_error when the image or "<image>.map" is a track file or map of the range
// in the folder: writing it would lay the image over what the read rescued.
void RefuseImageOverRange(const TRangeSpan &span, const std::string &folder, const std::string &imagePath);

// Writes the image and "<image>.map", each through a temporary file renamed over the old one.
// Sectors a track file does not reach are zeros, as the map's untried or bad sectors are. Raises
// std::runtime_error naming the file and the reason, and refuses as RefuseImageOverRange does.
TImagePlan ExportImage(const TRangeSpan &span, const std::string &folder, const std::string &imagePath);
