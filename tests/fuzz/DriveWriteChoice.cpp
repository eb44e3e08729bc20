// SPDX-License-Identifier: MIT
#include "DriveWriteChoice.h"

#include "transfer/HexCodec.h"

#include <string>

TJobFields TDriveWriteRun::Fields() const
{
    TJobFields fields;
    fields.Track = HexText(FirstTrack, 1);
    fields.EndTrack = HexText(LastTrack, 1);
    fields.Head = HexText(Head, 1);
    fields.StartSector = HexText(FirstSector, 1);
    fields.EndSector = HexText(EndSector, 1);
    fields.Bytes = std::to_string(ByteCount);
    fields.Buffer = "1";
    return fields;
}

bool TDriveWriteRun::InGeometry(const simdrive::Geometry &geometry) const
{
    return LastTrack < static_cast<std::int32_t>(geometry.tracks) && Head < static_cast<std::int32_t>(geometry.heads)
           && EndSector < static_cast<std::int32_t>(geometry.sectors);
}

namespace {

constexpr std::uint64_t kFailures[] = {0, 1, 2, simdrive::kAlwaysFails};

// A sector's address (track, head, sector in bits 0-1, 2, 3-5, on the platters); bits 6-7 what
// its writes do: 1 store byte 1F wrong, 2 fail once, 3 fail every time. readFailures: its reads
// that fail (0 none, 1, 2, every one).
void AddSectorFaults(TDriveWriteRun &run, const simdrive::Geometry &geometry, std::uint8_t address,
                     int readFailures)
{
    const simdrive::SectorAddress sector {(address & 3u) % geometry.tracks, ((address >> 2) & 1u) % geometry.heads,
                                          ((address >> 3) & 7u) % geometry.sectors};
    if (readFailures != 0) {
        run.Faults.addWeakSector(sector, kFailures[readFailures]);
        run.DriveFaults = true;
    }
    switch (address >> 6) {
    case 1:
        run.Faults.addCorruptWrite(sector);
        run.DriveFaults = true;
        break;
    case 2:
    case 3:
        run.Faults.addFailingWrite(sector, kFailures[(address >> 6) == 2 ? 1 : 3]);
        run.DriveFaults = true;
        break;
    default:
        break;
    }
}

} // namespace

TDriveWriteRun ChooseDriveWriteRun(TFuzzInput &in, const simdrive::Geometry &geometry)
{
    const std::uint8_t flags = in.Byte(), tracks = in.Byte(), sectors = in.Byte();
    const std::uint8_t fault1 = in.Byte(), fault2 = in.Byte(), more = in.Byte();
    const std::uint8_t source = in.Byte(), after = in.Byte(), echo = in.Byte();

    TDriveWriteRun run;
    run.Crlf = !(flags & 1);
    run.Options.Verify = flags & 2;
    run.Options.SkipSame = flags & 4;
    run.CutAfterGt = flags & 8;
    run.Interrupt = flags & 16;
    run.InterruptNow = flags & 32;
    run.ResumeAfterPause = flags & 64;
    run.Again = flags & 128;

    // Tracks 0 to 3 and up to two more, which may be past the drive's four; head 2 is past its two.
    run.FirstTrack = tracks & 3;
    run.LastTrack = run.FirstTrack + ((tracks >> 2) & 3) % 3;
    static constexpr std::int32_t kHeads[] = {0, 1, 2, 1};
    run.Head = kHeads[(tracks >> 4) & 3];
    run.Seed = (tracks >> 6) & 1;
    run.LongerSource = tracks & 128;
    // Sectors: the first track's from FirstSector, every other's from 0, to EndSector, which may
    // be past the drive's last (7).
    run.FirstSector = sectors & 7;
    run.EndSector = run.FirstSector + ((sectors >> 3) & 3);
    static constexpr std::uint32_t kStatusPercent[] = {0, 0, 0, 0, 5, 20, 50, 100};
    run.Faults.statusLinePercent = kStatusPercent[sectors >> 5];

    AddSectorFaults(run, geometry, fault1, more & 3);
    AddSectorFaults(run, geometry, fault2, (more >> 2) & 3);
    run.Faults.charColumn = more & 16;
    // A data stream short of a sector: this drive refuses to write what it leaves of the buffer.
    static constexpr std::int32_t kByteCounts[] = {512, 512, 512, 512, 512, 512, 1, 511};
    run.ByteCount = kByteCounts[more >> 5];
    run.Source = source;
    run.InterruptAfter = 16 * int{after};
    // The data byte heard wrong, counted over the drive's life: within the first two sectors' or so.
    if (echo != 0) {
        run.Faults.addEchoError(8u * echo);
        run.DriveFaults = true;
    }
    return run;
}
