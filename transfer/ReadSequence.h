#pragma once
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <string>

// One prompt's worth of a read job: seek, read, buffer display, then store and seek again.
// replyText is everything received since ReadSteps::kDisplay last emptied it.
void ReadStep(TJobState &job, std::string &replyText, TJobHost &host);
