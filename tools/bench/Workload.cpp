// SPDX-License-Identifier: MIT
#include "Workload.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace bench {
namespace {

// Lays out the benchmark's disk image and checks jobs against it. RangeOf and At turn a sector
// count into track and sector positions, and ImageOffset turns those into byte offsets, track
// first, then head, then sector. The checks read whole files into memory and compare them with the
// image or the source, returning an empty string for a match and a message for the first
// difference.
std::int64_t ImageOffset(const TJobRange &range, int track, int sector)
{
    return ((std::int64_t{track} * kHeads + kHead) * range.sectorsPerTrack + sector) * 512;
}

} // namespace

std::string GeometryArg(int sectorsPerTrack)
{
    return std::to_string(kTracks) + "," + std::to_string(kHeads) + "," + std::to_string(sectorsPerTrack);
}

void TJobRange::At(int k, int &track, int &sector) const
{
    // With 130 sectors on tracks of 125, firstSector is 120, so k = 4 gives track 0, sector 124,
    // and k = 5 gives track 1, sector 0.
    const int index = firstSector + k;
    track = index / sectorsPerTrack;
    sector = index % sectorsPerTrack;
}

TJobRange RangeOf(int sectors, int sectorsPerTrack)
{
    TJobRange range;
    range.sectors = sectors;
    range.sectorsPerTrack = sectorsPerTrack;
    // Rounds up to whole tracks and lets the first one start late: 130 sectors at 125 per track
    // need 2 tracks, so lastTrack is 1 and firstSector is 250 - 130 = 120.
    const int tracks = (sectors + sectorsPerTrack - 1) / sectorsPerTrack;
    range.lastTrack = tracks - 1;
    range.firstSector = tracks * sectorsPerTrack - sectors;
    return range;
}

std::string Hex(int value, int width)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned, so the shift brings in zeros and the loop ends for a negative value too. The
    // do-while gives zero its one digit.
    auto v = static_cast<unsigned>(value);
    do {
        text.insert(text.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    // Pads but never cuts: 124 at width 3 becomes "07C", while a longer number keeps all its
    // digits.
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width) - text.size(), '0');
    return text;
}

std::string SourceBytes(int sectors)
{
    // xorshift64*: fixed, fast, and every byte value turns up, CR, LF, '>' and NUL among them.
    std::uint64_t state = kSourceSeed * 0x9E3779B97F4A7C15ull + 1;
    std::string bytes(std::size_t(sectors) * 512, '\0');
    for (char &b : bytes) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        b = static_cast<char>((state * 0x2545F4914F6CDD1Dull) >> 56);
    }
    return bytes;
}

std::string TrackFileName(int track)
{
    return Hex(kHead, 2) + "_" + Hex(track, 4) + ".trk";
}

bool WriteWholeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool ReadWholeFile(const std::string &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file is a success with empty bytes; when the open fails, bytes keeps its old
    // content.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string CheckTrackFiles(const std::string &dir, const std::string &imagePath, const TJobRange &range)
{
    return CheckTrackFiles(dir, imagePath, range, {});
}

std::string CheckTrackFiles(const std::string &dir, const std::string &imagePath, const TJobRange &range,
                            const std::vector<int> &damaged)
{
    std::string image;
    if (!ReadWholeFile(imagePath, image))
        return "cannot read " + imagePath;
    for (int track = 0; track <= range.lastTrack; ++track) {
        // The file of track 0 begins at the range's first sector, not at sector 0, so offsets
        // within a file are counted from first.
        const int first = track == 0 ? range.firstSector : 0;
        const std::string name = dir + "/" + TrackFileName(track);
        std::string file;
        if (!ReadWholeFile(name, file))
            return "cannot read " + name;
        const std::size_t expected = std::size_t(range.sectorsPerTrack - first) * 512;
        if (file.size() != expected)
            return name + " holds " + std::to_string(file.size()) + " bytes, not " + std::to_string(expected);
        std::string wanted = image.substr(std::size_t(ImageOffset(range, track, first)), expected);
        // A damaged sector is excused by copying the file's own 512 bytes into the expected ones,
        // so it compares equal whatever it holds. The size check above keeps these positions
        // inside the file.
        for (const int k : damaged) {
            int damagedTrack = 0, sector = 0;
            range.At(k, damagedTrack, sector);
            if (damagedTrack == track)
                wanted.replace(std::size_t(sector - first) * 512, 512, file, std::size_t(sector - first) * 512, 512);
        }
        if (file != wanted)
            return name + " differs from the image";
    }
    return {};
}

std::string RangeBytes(const std::string &imagePath, const TJobRange &range)
{
    std::string image;
    if (!ReadWholeFile(imagePath, image))
        return {};
    std::string bytes;
    for (int k = 0; k < range.sectors; ++k) {
        int track = 0, sector = 0;
        range.At(k, track, sector);
        // Sector by sector, because the range is not contiguous in the image: the other head's
        // sectors lie between one track and the next.
        bytes += image.substr(std::size_t(ImageOffset(range, track, sector)), 512);
    }
    return bytes;
}

std::string CheckImage(const std::string &imagePath, const std::string &source, const TJobRange &range)
{
    std::string image;
    if (!ReadWholeFile(imagePath, image))
        return "cannot read " + imagePath;
    for (int k = 0; k < range.sectors; ++k) {
        int track = 0, sector = 0;
        range.At(k, track, sector);
        // The source is indexed by the job's order, k, and the image by disk position, so source
        // must hold at least range.sectors * 512 bytes.
        if (image.compare(std::size_t(ImageOffset(range, track, sector)), 512, source, std::size_t(k) * 512, 512) != 0) {
            std::ostringstream what;
            what << "sector " << k << " of the job (track " << track << ", sector " << sector
                 << ") differs from the source";
            return what.str();
        }
    }
    return {};
}

} // namespace bench
