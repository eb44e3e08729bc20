// SPDX-License-Identifier: MIT
#pragma once
// A folder a real read job of korvane-cli left, with bad sectors and good sectors whose bytes
// are lost: what export and status are held to.

#include "DiskFixture.h"
#include "WindowHarness.h"

#include <QStringList>

class TRescueFolder : public TDiskFixture {
protected:
    static constexpr int kSectors = 16;
    // Track 0 from sector 2 and track 1 whole: 14 + 16 sectors.
    static constexpr int kWeakFirst = 3, kWeakLast = 8; // of track 0, failing
    static constexpr int kTrack1Kept = 12;              // sectors of track 1's file left after the read

    TRescueFolder() : TDiskFixture(3, 1, kSectors, 606) {}
    static TRange Range() { return {"0", "1", "0", "2", "F"}; }
    static QStringList RangeArgs() { return {"--from", "0,0,2", "--to", "1,F"}; }

    // The range read by korvane-cli into "rescue", skipping ahead after one bad sector; then,
    // cutTrack1 set, the end of track 1's file lost, as a copy cut short loses it, so that its
    // map's last good sectors have no bytes.
    QString ReadWithDamage(bool cutTrack1 = true);
};
