// SPDX-License-Identifier: MIT
#pragma once
// Holds on track files for a read job's life, so that two jobs, in this program or in two, never
// write one file: a lock file beside the track file ("<name>.lock", Qt's QLockFile), holding the
// process's number, name and host. A lock left by a process that is gone is taken over.

#include "transfer/TrackSurvey.h"

#include <memory>
#include <string>

// The hold on fileName, released when the last copy goes. Raises std::runtime_error naming the
// file and the process that holds it when another job does.
std::shared_ptr<void> HoldTrackFile(const std::string &fileName);
// Raises as HoldTrackFile does when another job holds one of the survey's existing files, so
// that Start refuses before it asks about them or sends anything.
void CheckTrackFilesFree(const TTrackSurvey &survey, const std::string &folder = ".");
