// SPDX-License-Identifier: MIT
#pragma once
// What one fuzz_drive_write input runs, from its first 9 bytes: the write job (a few tracks of a
// few sectors, now and then past the drive's geometry, Write Options' verify and skip-same, now
// and then a byte count short of a sector, a second job over the range with skip-same on), its
// source (WriteSource.h, now and then longer than the range), the line (CR or CR LF, chunks cut after each '>'), the drive (its own
// status lines, sectors whose reads or writes fail or whose writes store a byte wrong, a data
// byte heard wrong, a column of characters on each display's last row), and a Stop Job after a
// number of prompts.

#include "FuzzInput.h"

#include "transfer/JobStart.h"

#include "Faults.h"
#include "Options.h"

#include <cstdint>

struct TDriveWriteRun {
    bool Crlf = true;
    std::int32_t FirstTrack = 0, LastTrack = 0, Head = 0, FirstSector = 0, EndSector = 0;
    std::int32_t ByteCount = 512;
    TWriteOptions Options;
    bool Again = false;            // a second job writes the range again, skip-same on
    bool ResumeAfterPause = false; // a job paused after stepping back is resumed (twice at most)
    bool CutAfterGt = false;
    bool Interrupt = false, InterruptNow = false; // Stop Job, or the window closing, after
    int InterruptAfter = 0;                        // this many prompts
    std::uint8_t Source = 0;       // WriteSource.h
    bool LongerSource = false;     // the source file holds more than the range takes
    simdrive::FaultPlan Faults;    // failing reads and writes, writes stored wrong, an echo error, status
                                   // lines, the column of characters
    std::uint64_t Seed = 0;        // the drive's own status lines
    bool DriveFaults = false;      // any sector fault or echo error

    TJobFields Fields() const;
    // Every sector of the range is on the platters of a drive of this geometry.
    bool InGeometry(const simdrive::Geometry &geometry) const;
};

TDriveWriteRun ChooseDriveWriteRun(TFuzzInput &in, const simdrive::Geometry &geometry);
