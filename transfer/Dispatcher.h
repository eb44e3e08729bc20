#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <string>

// Runs one step of the job's sequence for one prompt of the drive.
void Raspred(TJobState &job, std::string &replyText, TJobHost &host);
