// SPDX-License-Identifier: MIT
// What every job of the benchmark works on: one disk image geometry, ranges
// of a given number of sectors on head 1, source bytes from a fixed seed, and
// the checks that a job really moved the right bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr int kTracks = 80, kHeads = 2, kSectorsPerTrack = 125, kHead = 1;
constexpr std::uint64_t kImageSeed = 20240611;
constexpr std::uint64_t kSourceSeed = 77;
constexpr int kMaxSectors = kTracks * kSectorsPerTrack;

// "80,2,125" for --geometry; the damaged reads' drive has tracks of fewer sectors.
std::string GeometryArg(int sectorsPerTrack = kSectorsPerTrack);

// A range of `sectors` sectors that ends at the last sector of a track, so
// every track but the first is whole: tracks 0..lastTrack, from firstSector on track 0.
struct TJobRange {
    int sectors = 0;
    int lastTrack = 0;
    int firstSector = 0;
    int sectorsPerTrack = kSectorsPerTrack; // the drive's geometry the range is on
    // The track and sector of the k-th sector of the job (0-based).
    void At(int k, int &track, int &sector) const;
};
TJobRange RangeOf(int sectors, int sectorsPerTrack = kSectorsPerTrack);

// Upper-case hexadecimal, as the address fields take it.
std::string Hex(int value, int width = 1);

// sectors * 512 bytes, the same for the same count.
std::string SourceBytes(int sectors);

// The track file name the program gives a track of head 1.
std::string TrackFileName(int track);

// Empty when the track files in dir hold exactly the image's sectors of the range,
// else what is wrong.
std::string CheckTrackFiles(const std::string &dir, const std::string &imagePath, const TJobRange &range);
// The same, the job's sectors at the indexes in damaged (0-based, in the job's order) left out:
// zeros or untried.
std::string CheckTrackFiles(const std::string &dir, const std::string &imagePath, const TJobRange &range,
                            const std::vector<int> &damaged);
// Empty when the image's sectors of the range hold exactly the source bytes.
std::string CheckImage(const std::string &imagePath, const std::string &source, const TJobRange &range);
// The range's sectors as the image holds them, in the job's order; empty when it cannot be read.
std::string RangeBytes(const std::string &imagePath, const TJobRange &range);

bool WriteWholeFile(const std::string &path, const std::string &bytes);
bool ReadWholeFile(const std::string &path, std::string &bytes);

} // namespace bench
