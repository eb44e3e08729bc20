// SPDX-License-Identifier: MIT
#pragma once
// The source bytes of a write job, 512 for each sector of its range, made from one choice byte
// and the disk image as the job finds it, so that some sectors already hold what is to be written
// there and some differ from it by a single byte. Bits 0-1: 0 random bytes; 1 every sector's own
// bytes; 2 one block for every sector (zeros when bits 2-7 are 0); 3 each sector one of: its own
// bytes, its own with one byte changed, the previous sector's source, random bytes. Bits 2-7 seed
// the random choices. A sector off the image's platters has no bytes of its own: it gets random ones.

#include "RangeSectors.h"

#include "Options.h"

#include <cstdint>
#include <string>

// image: every byte of the disk image, tracks x heads x sectors of 512 bytes.
std::string MakeWriteSource(std::uint8_t choice, const TJobRange &range, const std::string &image,
                            const simdrive::Geometry &geometry);
