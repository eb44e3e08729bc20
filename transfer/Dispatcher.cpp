#include "transfer/Dispatcher.h"

#include "transfer/ReadSequence.h"
#include "transfer/WriteSequence.h"

void Raspred(TJobState &job, std::string &replyText, TJobHost &host)
{
    if (job.JobMode == 1)
        ReadStep(job, replyText, host);
    else if (job.JobMode == 2)
        WriteStep(job, host);
}
