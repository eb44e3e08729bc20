// SPDX-License-Identifier: MIT
#pragma once
// The job a fuzz input runs, picked by its first bytes: read or write, small ranges near 0 or
// near the top of the address fields, some of them refused by set-up, and for a write the
// source bytes (sometimes too few, to reach the sequence's own guard).

#include "FuzzInput.h"

#include "transfer/JobSetup.h"

#include <string>

struct TFuzzJob {
    bool Write = false;
    bool Crlf = false;
    TJobFields Fields;
    std::uint8_t SourceSeed = 0;
    bool ShortSource = false; // write: give fewer bytes than the plan needs
};

// Takes 6 bytes of the input.
TFuzzJob ChooseJob(TFuzzInput &in);

// The source bytes of a write job of this plan: a pattern holding every byte value, as many as
// the plan needs (capped far beyond what one input can send), or fewer when asked.
std::string MakeSource(const TFuzzJob &choice, const TJobPlan &plan);
