#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

// One prompt's worth of a write job: per sector the seek, "/1", "U", the data bytes one per
// prompt with a lone line feed between two, a lone carriage return, "/2" and "w"; the prompt
// after the last "w" ends the job.
void WriteStep(TJobState &job, TJobHost &host);
