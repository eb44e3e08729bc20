// SPDX-License-Identifier: MIT
#pragma once
// What one fuzz_drive_image input runs, from its first 7 bytes: the read job (a few tracks of a
// few sectors, now and then past the drive's geometry, with retry passes, skipping after bad
// sectors, a resumed second job), the line (CR or CR LF, chunks cut after each '>'), the drive
// (a column of characters on each display's last row, its own status lines, weak sectors), and a
// Stop Job after a number of prompts.

#include "FuzzInput.h"

#include "transfer/JobStart.h"

#include "Faults.h"
#include "Options.h"

#include <cstdint>

// The simulated drive's platters: small, so that a job reaches past them now and then.
constexpr simdrive::Geometry kDriveGeometry {4, 2, 8};

struct TDriveImageRun {
    bool Crlf = true;
    std::int32_t FirstTrack = 0, LastTrack = 0, Head = 0, FirstSector = 0, EndSector = 0;
    TReadOptions Options;
    bool ResumeJob = false;        // a second job goes on with the first one's files
    bool ResumeAfterPause = false; // a job paused after stepping back is resumed (twice at most)
    bool CutAfterGt = false;
    bool Interrupt = false, InterruptNow = false; // Stop Job, or the window closing, after
    std::uint8_t InterruptAfter = 0;               // this many prompts
    simdrive::FaultPlan Faults;    // weak sectors, the column of characters, status lines
    std::uint64_t Seed = 0;        // the drive's own status lines
    bool WeakSectors = false;

    TJobFields Fields() const;
    // Every sector of the range is on the drive's platters.
    bool InGeometry() const;
};

TDriveImageRun ChooseDriveImageRun(TFuzzInput &in);
