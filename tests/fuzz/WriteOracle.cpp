// SPDX-License-Identifier: MIT
#include "WriteOracle.h"

#include "FuzzInput.h"

#include <cstdio>
#include <vector>

namespace {

// Judges a write job by comparing the disk image before and after it with the job's source and
// report. Check first tests the report's counts against each other, then walks the range in the
// order RangeSectors gives, so an index is both the sector's place in the source and its rank
// against Written and Verified. OnPlatters has to accept a sector before Offset may turn it into
// an image position. The walk marks the sectors it visits on the platters, and a last pass
// compares the unmarked ones.
constexpr std::size_t kSectorSize = 512;

} // namespace

TWriteOracle::TWriteOracle(simdrive::Geometry geometry, const simdrive::FaultPlan &faults)
    : geometry_(geometry), faults_(faults)
{
}

bool TWriteOracle::OnPlatters(std::int32_t track, std::int32_t head, std::int32_t sector) const
{
    return track >= 0 && head >= 0 && sector >= 0 && static_cast<std::uint32_t>(track) < geometry_.tracks
           && static_cast<std::uint32_t>(head) < geometry_.heads && static_cast<std::uint32_t>(sector) < geometry_.sectors;
}

std::size_t TWriteOracle::Offset(std::int32_t track, std::int32_t head, std::int32_t sector) const
{
    // With 2 heads and 9 sectors, track 1, head 1, sector 3 is image sector (1 * 2 + 1) * 9 + 3 =
    // 30, at byte 15360.
    return ((std::size_t(track) * geometry_.heads + std::size_t(head)) * geometry_.sectors + std::size_t(sector))
           * kSectorSize;
}

std::int64_t TWriteOracle::Check(const std::string &before, const std::string &after, const TJobRange &range,
                                 const std::string &source, std::int32_t byteCount, const TWriteReport &report) const
{
    const std::size_t imageSize = std::size_t{geometry_.tracks} * geometry_.heads * geometry_.sectors * kSectorSize;
    FUZZ_CHECK(before.size() == imageSize && after.size() == imageSize);
    const std::vector<TRangeSector> sectors = RangeSectors(range);
    const auto count = static_cast<std::int32_t>(sectors.size());
    FUZZ_CHECK(source.size() >= sectors.size() * kSectorSize);
    FUZZ_CHECK(report.Written >= 0 && report.Written <= count);
    FUZZ_CHECK(report.Same >= 0 && report.Same <= report.Written);
    FUZZ_CHECK(report.SkipSame || report.Same == 0);
    FUZZ_CHECK(report.Verified >= 0 && report.Verified <= report.Written);
    FUZZ_CHECK(report.Verify || report.Verified == 0);
    if (report.GoodWrite) {
        FUZZ_CHECK(report.Written == count); // a good write wrote every sector of the range
        FUZZ_CHECK(!report.Verify || report.Verified == count);
    }

    std::vector<bool> inRange(imageSize / kSectorSize, false);
    std::int64_t heldBefore = 0, mayBeSame = 0;
    // Only this many bytes of a sector are compared with the source, so byteCount has to lie
    // between 0 and 512.
    const auto n = static_cast<std::size_t>(byteCount);
    for (std::int32_t i = 0; i < count; ++i) {
        const TRangeSector at = sectors[static_cast<std::size_t>(i)];
        const auto fail = [&](const char *what) {
            std::fprintf(stderr, "track %X head %X sector %X, the range's sector %d of %d: %d written, %d verified, %d "
                                 "same\n",
                         unsigned(at.Track), unsigned(range.Head), unsigned(at.Sector), i, count, report.Written,
                         report.Verified, report.Same);
            FuzzFail(what, __FILE__, __LINE__);
        };
        // A range may run past the drive's end. Such a sector has no bytes in the image, so it
        // must be left out before Offset is used.
        if (!OnPlatters(at.Track, range.Head, at.Sector)) {
            if (i < report.Written)
                fail("a sector reported written is on the drive's platters");
            continue;
        }
        const std::size_t offset = Offset(at.Track, range.Head, at.Sector);
        inRange[offset / kSectorSize] = true;
        const std::string wanted = source.substr(std::size_t(i) * kSectorSize, n);
        const std::string was = before.substr(offset, kSectorSize), held = after.substr(offset, kSectorSize);
        const bool exact = held.compare(0, n, wanted) == 0;
        bool stored = exact;
        // When the corrupted byte lies at or past n it is not among the compared bytes, and
        // indexing wanted with it would run past its end.
        if (!exact && faults_.corruptsWrite({std::uint32_t(at.Track), std::uint32_t(range.Head), std::uint32_t(at.Sector)})
            && simdrive::FaultPlan::kCorruptedByte < n) {
            std::string changed = wanted;
            changed[simdrive::FaultPlan::kCorruptedByte] ^= 0x01;
            stored = held.compare(0, n, changed) == 0;
        }
        // Counted for the whole range on the platters, reached by the job or not, since the return
        // value describes the image before the job.
        const bool heldIt = was.compare(0, n, wanted) == 0;
        heldBefore += heldIt;
        if (i < report.Written && (heldIt || report.WritesSent.count({at.Track, at.Sector}) > 0))
            ++mayBeSame;
        // stored also accepts the drive's one wrong byte, as an unverified write cannot notice it;
        // the verified check below insists on exact.
        if (i < report.Written && !stored)
            fail("a sector reported written holds the source's bytes");
        if (i < report.Verified && !exact)
            fail("a sector reported verified holds exactly the source's bytes");
        // The sector the job was at may have been written before the job ended.
        if (i >= report.Written && held != was && !(i == report.Written && stored))
            fail("a sector the job did not reach is unchanged");
    }
    // A sector left as it was for skip-same is one that held its source bytes, or had a write of
    // the job's go out before: one that did not and was counted written has failed the check above.
    FUZZ_CHECK(report.Same <= mayBeSame);
    // Whole sectors are compared here, not just the first n bytes, because nothing outside the
    // range may change at all.
    for (std::size_t index = 0; index < inRange.size(); ++index)
        if (!inRange[index] && before.compare(index * kSectorSize, kSectorSize, after, index * kSectorSize, kSectorSize) != 0) {
            std::fprintf(stderr, "image sector %zu changed\n", index);
            FuzzFail("a sector outside the range is unchanged", __FILE__, __LINE__);
        }
    return heldBefore;
}
