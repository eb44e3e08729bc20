#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <string>

// Runs one step of the job's sequence for one prompt of the drive. The drive's answer to the
// item sent before (job.Answer) is read first: an error line ends a write job, and makes the
// sector a read job is on a bad one.
void Raspred(TJobState &job, std::string &replyText, TJobHost &host);

// Asks the running job to stop at its next safe point: a read once the sector being read is
// stored, a write once the drive has answered the "w" of the sector being written.
void RequestStop(TJobState &job, TJobHost &host);
// Ends the job where it stands, for a drive that no longer answers: the track file is closed,
// its map holding every sector stored.
void StopJobNow(TJobState &job, TJobHost &host);
