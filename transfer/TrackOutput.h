// SPDX-License-Identifier: MIT
#pragma once
// The two files of the track a read job is on: the track file and, beside it, its sector map
// (MapFileName, JobFiles.h). The job's track writer (TrackWriter.h) writes both on its own
// thread; the job hands sectors over and waits only where it must: before it logs a sector as
// stored, at set-up and whenever the job ends. The map on disk never claims a sector the track
// file does not hold.

#include "transfer/JobState.h"

#include <cstdint>
#include <string>

// Opens the files of the current track for the sectors from CurSector to EndSector, CurSector
// at offset 0. A track the job resumes keeps its file and goes on with its map; any other gets
// a fresh map, every sector untried, and only then an empty track file, so that no old map is
// left describing a file emptied after it. The writer does it; its failures come later, as
// every write's do.
void OpenTrackOutput(TJobState &job);
// The same for a track the file of which starts at firstSector, CurSector anywhere in it (a pass
// over the bad sectors reopens its tracks).
void OpenTrackOutput(TJobState &job, std::int32_t firstSector);

// The one place a read job hands a sector over: the writer puts the bytes at the sector's offset
// in the current track file and then marks the sector in the map.
void StoreSector(TJobState &job, std::int32_t sector, std::string bytes, char status);
// Waits until the bytes of the sector handed over last are in the track file; raises the
// writer's failure, naming the file and the reason, when they never will be.
void AwaitSectorStored(TJobState &job);
// Waits until everything handed over is written and committed; raises the writer's failure.
void AwaitTrackOutput(TJobState &job);
// Raises the writer's failure when it has failed, at the cost of one atomic load.
void CheckTrackOutput(const TJobState &job);

// Waits until the writer has committed everything handed to it and closed the track file: the
// files on disk are then final. SectorsStored becomes the count the maps on disk hold. Returns
// the writer's failure, naming the file and the reason; empty when none.
std::string CloseTrackOutput(TJobState &job);
// What a read job that ended on a failure tells: the cause and what was kept.
std::string ReadJobFailure(const TJobState &job, const std::string &cause);

// Moves the job on to the next sector it has to read: past every sector the map holds as good,
// and on to the next track after the end sector. Nothing moves once SectorsLeft is 0, so the
// seek after the job's last sector names the track it ended on.
void MoveToSectorToRead(TJobState &job);
