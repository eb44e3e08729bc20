// SPDX-License-Identifier: MIT
#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <string>

// Runs one step of the job's sequence for one prompt of the drive. The drive's answer to the
// item sent before (job.Answer) is read first: an error line ends a write job, and makes the
// sector a read job is on a bad one. A step that fails ends the job (JobMode kIdle) and raises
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

// A prompt came before the drive repeated the job's item sent last: that prompt answers none of
// the job's items. drivesLine is the last line the drive sent before it. A write's data byte that
// the drive repeated as another value is in its buffer as that value: HeardWrong says so, and
// the sector's buffer is filled again at once, since no other answer to that byte comes. Any
// other such prompt puts the job out of step: it takes nothing from the drive until the drive
// has answered the item sent last (the prompt after it), and then steps back. Returns what the
// log says of it; empty when the job was out of step already.
bool HeardWrong(const TJobState &job, const std::string &drivesLine);
std::string NoteOutOfStep(TJobState &job, const std::string &drivesLine);

// Back to the start of the sector the job is on, as after a lost line (RewindToSectorStart);
// the drive is to be woken as then. Three times in a row on one sector is too many: a write
// whose data the drive heard wrong ends (JobMode kIdle) with the box's text, nothing written to that
// sector; any other job is to pause, the log saying what the drive sent.
struct TStepBack {
    enum class TWhat { Again, Pause, Stop } What = TWhat::Again;
    std::string Text;
};
TStepBack StepBack(TJobState &job, std::string &replyText, const std::string &why, const std::string &drivesLine,
                   bool heardWrong);
std::string HeardWrongText(const TJobState &job, const std::string &drivesLine);
