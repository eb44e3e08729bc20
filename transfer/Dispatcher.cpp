#include "transfer/Dispatcher.h"

#include "transfer/HexCodec.h"
#include "transfer/ReadSequence.h"
#include "transfer/WriteSequence.h"

#include <stdexcept>

namespace {

// A step that failed half-way is never run again by the next prompt: a read would wait at a
// step nobody answers, a write would send a data byte twice. The job ends where it is.
std::string StopFailedJob(TJobState &job, std::int32_t mode, const std::string &cause)
{
    job.JobMode = 0;
    try {
        job.TrackFile.Close();
    } catch (const std::exception &) {
        // the cause comes first; a close that fails too adds nothing the user can act on
    }
    if (mode == 1)
        return cause + "; the read job stopped with " + std::to_string(job.SectorsStored) + " sectors stored";
    return cause + "; the write job stopped at track " + HexText(job.CurTrack, 5) + " head "
        + HexText(job.HeadNo, 1) + " sector " + HexText(job.CurSector, 3);
}

} // namespace

void Raspred(TJobState &job, std::string &replyText, TJobHost &host)
{
    const std::int32_t mode = job.JobMode;
    try {
        if (mode == 1)
            ReadStep(job, replyText, host);
        else if (mode == 2)
            WriteStep(job, host);
    } catch (const std::exception &error) {
        throw std::runtime_error(StopFailedJob(job, mode, error.what()));
    }
}
