// SPDX-License-Identifier: MIT
// The drive's platters: a file of tracks x heads x sectors, 512 bytes a sector,
// read and written in place (pread/pwrite) so a test sees each write at once.
#pragma once

#include "Options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace simdrive {

constexpr std::size_t kSectorSize = 512;

class DiskImage {
public:
    // Opens path read/write; with createSeed, (re)creates it first with the
    // geometry's size and seeded content in which every sector holds every
    // byte value. Returns null and sets error on failure.
    static std::unique_ptr<DiskImage> open(const std::string &path, const Geometry &geometry,
                                           std::optional<std::uint64_t> createSeed, std::string &error);
    ~DiskImage();
    DiskImage(const DiskImage &) = delete;
    DiskImage &operator=(const DiskImage &) = delete;

    const Geometry &geometry() const { return m_geometry; }
    bool hasTrack(std::uint64_t track, std::uint64_t head) const;
    bool hasSector(std::uint64_t sector) const { return sector < m_geometry.sectors; }

    // Callers check the address first; false means an I/O error.
    bool read(std::uint32_t track, std::uint32_t head, std::uint32_t sector, std::uint8_t *out) const;
    bool write(std::uint32_t track, std::uint32_t head, std::uint32_t sector, const std::uint8_t *in);

private:
    DiskImage(int fd, const Geometry &geometry) : m_fd(fd), m_geometry(geometry) {}
    std::uint64_t offsetOf(std::uint32_t track, std::uint32_t head, std::uint32_t sector) const;

    int m_fd;
    Geometry m_geometry;
};

} // namespace simdrive
