// SPDX-License-Identifier: MIT
#include "DriveImageChoice.h"

#include "transfer/HexCodec.h"

TJobFields TDriveImageRun::Fields() const
{
    TJobFields fields;
    fields.Track = HexText(FirstTrack, 1);
    fields.EndTrack = HexText(LastTrack, 1);
    fields.Head = HexText(Head, 1);
    fields.StartSector = HexText(FirstSector, 1);
    fields.EndSector = HexText(EndSector, 1);
    fields.Bytes = "512";
    fields.Buffer = "1";
    return fields;
}

bool TDriveImageRun::InGeometry() const
{
    return LastTrack < static_cast<std::int32_t>(kDriveGeometry.tracks)
           && Head < static_cast<std::int32_t>(kDriveGeometry.heads)
           && EndSector < static_cast<std::int32_t>(kDriveGeometry.sectors);
}

namespace {

// A weak sector's address (track, head, sector in bits 0-1, 2, 3-5) and its failures (0 none,
// 1, 2, every read).
void AddWeak(TDriveImageRun &run, std::uint8_t address, int failures)
{
    static constexpr std::uint64_t kFailures[] = {0, 1, 2, simdrive::kAlwaysFails};
    if (failures == 0)
        return;
    run.Faults.addWeakSector({address & 3u, (address >> 2) & 1u, (address >> 3) & 7u}, kFailures[failures]);
    run.WeakSectors = true;
}

} // namespace

TDriveImageRun ChooseDriveImageRun(TFuzzInput &in)
{
    const std::uint8_t flags = in.Byte(), tracks = in.Byte(), sectors = in.Byte();
    const std::uint8_t weak1 = in.Byte(), weak2 = in.Byte(), more = in.Byte(), after = in.Byte();

    TDriveImageRun run;
    run.Crlf = !(flags & 1);
    run.Faults.charColumn = flags & 2;
    run.Options.RetryPasses = (flags >> 2) & 3;
    run.Options.SkipAfter = (flags >> 4) & 3;
    run.ResumeJob = flags & 64;
    run.ResumeAfterPause = flags & 128;

    // Tracks 0 to 3 and up to two more, which may be past the drive's four; head 2 is past its two.
    run.FirstTrack = tracks & 3;
    run.LastTrack = run.FirstTrack + ((tracks >> 2) & 3) % 3;
    static constexpr std::int32_t kHeads[] = {0, 1, 2, 1};
    run.Head = kHeads[(tracks >> 4) & 3];
    run.Seed = tracks >> 6;
    // Sectors: the first track's from FirstSector, every other's from 0, to EndSector, which may
    // be past the drive's last (7).
    run.FirstSector = sectors & 7;
    run.EndSector = run.FirstSector + ((sectors >> 3) & 3);
    static constexpr std::uint32_t kStatusPercent[] = {0, 0, 0, 0, 5, 20, 50, 100};
    run.Faults.statusLinePercent = kStatusPercent[sectors >> 5];

    AddWeak(run, weak1, more & 3);
    AddWeak(run, weak2, (more >> 2) & 3);
    run.CutAfterGt = more & 16;
    run.Interrupt = more & 32;
    run.InterruptNow = more & 64;
    run.InterruptAfter = after;
    return run;
}
