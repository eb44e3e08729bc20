#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <string>

// Runs one step of the job's sequence for one prompt of the drive. The drive's answer to the
// item sent before (job.Answer) is read first: an error line ends a write job, and makes the
// sector a read job is on a bad one. A step that fails ends the job (JobMode 0) and raises
// std::runtime_error saying why and what was kept; so does a read job's track writer that failed
// since (TrackWriter.h), at the next prompt.
void Raspred(TJobState &job, std::string &replyText, TJobHost &host);

// Asks the running job to stop at its next safe point: a read once the sector being read is
// stored, a write once the drive has answered the "w" of the sector being written.
void RequestStop(TJobState &job, TJobHost &host);
// Ends the job where it stands, for a drive that no longer answers: once the track writer has
// committed every sector handed to it, the track file is closed, its map holding every sector
// stored. A write that failed and that no prompt has reported yet is raised then, as Raspred
// raises it, after the job has ended.
void StopJobNow(TJobState &job, TJobHost &host);

// After the line was lost: the job is set back to the start of the sector it was on, whatever
// of its items went out, so that the next prompt runs that sector's seek. A read drops the
// partial answer; a write fills the drive's buffer from its start, and a write whose "w" the
// drive had not answered yet is written again. Returns what the log says of it.
std::string RewindToSectorStart(TJobState &job, std::string &replyText);
