// SPDX-License-Identifier: MIT
#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

// One prompt's worth of a write job: per sector the seek, "/1", "U", the data bytes one per
// prompt with a lone line feed between two, a lone carriage return, "/2" and "w"; the prompt
// after the last "w" ends the job.
// With Write Options on, a sector is read (its seek, the read command, the buffer display) before
// its "/1" when SkipSame, and left as it is when it holds the source bytes; and read again once
// its "w" is answered when VerifyWrites, the job stopping on any difference.
void WriteStep(TJobState &job, std::string &replyText, TJobHost &host);
