#pragma once
// The two files of the track a read job is on: the track file and, beside it, its sector map
// "<track file>.map". The map on disk never claims a sector the track file does not hold.

#include "transfer/JobState.h"

#include <cstdint>
#include <string>

std::string MapFileName(const std::string &trackFileName);

// Opens the files of the current track for the sectors from CurSector to EndSector, CurSector
// at offset 0. A track the job resumes keeps its file and goes on with its map; any other gets
// a fresh map, every sector untried, and only then an empty track file, so that no old map is
// left describing a file emptied after it.
void OpenTrackOutput(TJobState &job);

// The one place a read job's sector map changes: marks the sector and replaces the map file
// atomically. Call it only once the sector's bytes are flushed to the track file.
void RecordSector(TJobState &job, std::int32_t sector, char status);

// Offset of a sector in the current track file.
std::int64_t SectorOffset(const TJobState &job, std::int32_t sector);

// Moves the job on to the next sector it has to read: past every sector the map holds as good,
// and on to the next track after the end sector. Nothing moves once SectorsLeft is 0, so the
// seek after the job's last sector names the track it ended on.
void MoveToSectorToRead(TJobState &job);
