// SPDX-License-Identifier: MIT
#include "WriteSource.h"

#include "Rng.h"

#include <cstddef>

namespace {

// Builds a write job's source from one choice byte, the range and the disk image. MakeWriteSource
// walks the range in job order and appends one block per sector, taken from the image, the block
// before it or TRandom. One generator runs through the whole walk, so an added or dropped draw
// changes the random choices after it.
constexpr std::size_t kSectorSize = 512;

// A sector of bytes from the simulated drive's own seeded generator.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : rng_(seed) {}
    std::uint64_t Next() { return rng_.next(); }
    std::string Block()
    {
        std::string block(kSectorSize, '\0');
        for (char &byte : block)
            byte = static_cast<char>(rng_.next());
        return block;
    }

private:
    simdrive::Rng rng_;
};

enum class TKind { Random, Own, OneBlock, OwnChanged, Previous };

} // namespace

std::string MakeWriteSource(std::uint8_t choice, const TJobRange &range, const std::string &image,
                            const simdrive::Geometry &geometry)
{
    static constexpr TKind kModes[] = {TKind::Random, TKind::Own, TKind::OneBlock};
    static constexpr TKind kMixed[] = {TKind::Own, TKind::OwnChanged, TKind::Previous, TKind::Random};
    // A choice of 0x0B gives mode 3 and seed 2.
    const int mode = choice & 3;
    const std::uint64_t seed = choice >> 2;
    TRandom random(seed * 0x100000001B3ull + 1);
    const std::string block = mode == 2 && seed == 0 ? std::string(kSectorSize, '\0') : random.Block();
    std::string source;
    // The first sector has none before it, so Previous gives it zeros.
    std::string previous(kSectorSize, '\0');
    for (const TRangeSector &at : RangeSectors(range)) {
        // The casts turn a negative number into a huge one, which counts as off the platters;
        // index is then not used.
        const bool onPlatters = static_cast<std::uint32_t>(at.Track) < geometry.tracks
                                && static_cast<std::uint32_t>(range.Head) < geometry.heads
                                && static_cast<std::uint32_t>(at.Sector) < geometry.sectors;
        const std::size_t index = (std::size_t(at.Track) * geometry.heads + std::size_t(range.Head)) * geometry.sectors
                                  + std::size_t(at.Sector);
        const std::string own = onPlatters ? image.substr(index * kSectorSize, kSectorSize) : random.Block();
        std::string sector;
        switch (mode == 3 ? kMixed[random.Next() % 4] : kModes[mode]) {
        case TKind::Random:
            sector = random.Block();
            break;
        case TKind::Own:
            sector = own;
            break;
        case TKind::OneBlock:
            sector = block;
            break;
        case TKind::OwnChanged: {
            sector = own;
            const std::uint64_t change = random.Next();
            // The low nine bits pick the byte and the next three the bit: 0x605 flips bit 3 of
            // byte 5. Exactly one bit flips, so the sector always differs from its own bytes.
            const std::size_t byte = change % kSectorSize;
            sector[byte] = static_cast<char>(sector[byte] ^ (1u << ((change >> 9) % 8)));
            break;
        }
        case TKind::Previous:
            sector = previous;
            break;
        }
        source += sector;
        previous = sector;
    }
    return source;
}
