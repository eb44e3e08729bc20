// SPDX-License-Identifier: MIT
#include "DiskImage.h"

#include "Rng.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace simdrive {
namespace {

// Backs the simulated disk with an ordinary file and moves whole sectors at offsets computed from
// track, head and sector. open either fills a new file with seeded content or checks that an
// existing one is big enough, then returns an object that owns the descriptor. Reads and writes
// share one loop that completes partial transfers; they do not check the address, so hasTrack and
// hasSector come first. System error texts are taken from errno, so they have to be built before
// another call changes it.
std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    // write may take only part of the data, so pointer and size move on by what was taken; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Each sector is a shuffle of every byte value twice: CR, LF, Ctrl-Z, '>' and
// NUL are in every sector a test might pick, which is where transfers break.
void fillSector(Rng &rng, std::uint8_t *sector)
{
    for (std::size_t i = 0; i < kSectorSize; ++i)
        sector[i] = std::uint8_t(i & 0xFF);
    // Fisher-Yates from the end down. Swaps only move values, so each byte value stays in the
    // sector exactly twice.
    for (std::size_t i = kSectorSize - 1; i > 0; --i) {
        const std::size_t j = rng.below(i + 1);
        std::swap(sector[i], sector[j]);
    }
}

bool createContent(int fd, std::uint64_t totalSectors, std::uint64_t seed)
{
    // Writes up to 64 KiB at a time rather than one call a sector; 300 sectors go out as 128, 128
    // and 44. One generator runs through the whole image, so the content does not depend on the
    // block size.
    constexpr std::size_t kBlockSectors = 128;
    std::vector<std::uint8_t> block(kBlockSectors * kSectorSize);
    Rng rng(seed);
    for (std::uint64_t done = 0; done < totalSectors;) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(kBlockSectors, totalSectors - done));
        for (std::size_t s = 0; s < count; ++s)
            fillSector(rng, block.data() + s * kSectorSize);
        if (!writeAll(fd, block.data(), count * kSectorSize))
            return false;
        done += count;
    }
    return true;
}

// Repeats a positioned read or write until the whole sector is done; io(done) moves the bytes
// from offset `done` of the sector on.
template <typename Io>
bool WholeSector(Io io)
{
    std::size_t done = 0;
    while (done < kSectorSize) {
        const ssize_t n = io(done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too: at the end of the file a read would return it forever and
        // the loop would not end.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

std::unique_ptr<DiskImage> DiskImage::open(const std::string &path, const Geometry &geometry,
                                           std::optional<std::uint64_t> createSeed, std::string &error)
{
    // Widening the first factor makes the whole product 64-bit.
    const std::uint64_t totalSectors = std::uint64_t(geometry.tracks) * geometry.heads * geometry.sectors;
    const std::uint64_t size = totalSectors * kSectorSize;

    // Without a seed a missing file is an error and existing content is kept; with one, old
    // content is discarded.
    const int flags = O_RDWR | O_CLOEXEC | (createSeed ? O_CREAT | O_TRUNC : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = systemError("cannot open image", path);
        return nullptr;
    }
    // From here the object owns fd, so each early return below closes it through the destructor.
    std::unique_ptr<DiskImage> image(new DiskImage(fd, geometry));

    if (createSeed) {
        if (!createContent(fd, totalSectors, *createSeed)) {
            error = systemError("cannot write image", path);
            return nullptr;
        }
        return image;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = systemError("cannot stat image", path);
        return nullptr;
    }
    // A larger file is accepted; the geometry alone limits which sectors can be addressed.
    if (std::uint64_t(st.st_size) < size) {
        error = "image " + path + " has " + std::to_string(st.st_size) + " bytes, the geometry needs "
                + std::to_string(size);
        return nullptr;
    }
    return image;
}

DiskImage::~DiskImage()
{
    ::close(m_fd);
}

bool DiskImage::hasTrack(std::uint64_t track, std::uint64_t head) const
{
    // Compares the full 64-bit values, before a caller narrows them. Numbers start at 0, so track
    // == tracks is already out of range.
    return track < m_geometry.tracks && head < m_geometry.heads;
}

std::uint64_t DiskImage::offsetOf(std::uint32_t track, std::uint32_t head, std::uint32_t sector) const
{
    // With 2 heads and 16 sectors, track 3, head 1, sector 5 is sector (3 * 2 + 1) * 16 + 5 = 117
    // of the file, at byte 59904.
    return ((std::uint64_t(track) * m_geometry.heads + head) * m_geometry.sectors + sector) * kSectorSize;
}

bool DiskImage::read(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint8_t *out) const
{
    const std::uint64_t offset = offsetOf(track, head, sector);
    // Memory and file position advance together by `done`, so a short transfer resumes where it
    // stopped.
    return WholeSector([&](std::size_t done) {
        return ::pread(m_fd, out + done, kSectorSize - done, off_t(offset + done));
    });
}

bool DiskImage::write(std::uint32_t track, std::uint32_t head, std::uint32_t sector, const std::uint8_t *in)
{
    const std::uint64_t offset = offsetOf(track, head, sector);
    return WholeSector([&](std::size_t done) {
        return ::pwrite(m_fd, in + done, kSectorSize - done, off_t(offset + done));
    });
}

} // namespace simdrive
