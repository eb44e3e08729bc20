// SPDX-License-Identifier: MIT
#include "console/TrackFileLock.h"

#include "transfer/JobFiles.h"

#include <QLockFile>
#include <QString>

#include <filesystem>
#include <stdexcept>

namespace {

// Guards track files with lock files beside them. HoldTrackFile takes the lock and hands it out as
// the hold, or raises an error with what Holder can learn of the owner; CheckTrackFilesFree uses
// it as a probe.
std::string Holder(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host, program;
    if (!lock.getLockInfo(&pid, &host, &program))
        return "another job";
    std::string who = "process " + std::to_string(pid);
    if (!program.isEmpty())
        who += " (" + program.toStdString() + ")";
    if (!host.isEmpty())
        who += " on " + host.toStdString();
    return who;
}

} // namespace

std::shared_ptr<void> HoldTrackFile(const std::string &fileName)
{
    auto lock = std::make_shared<QLockFile>(QString::fromStdString(fileName + ".lock"));
    // A job holds its files for hours: only a holder that is gone makes a lock stale.
    lock->setStaleLockTime(0);
    // A zero timeout answers at once instead of waiting. The shared_ptr<void> still destroys a
    // QLockFile, which unlocks.
    if (lock->tryLock(0))
        return lock;
    const std::string name = PathText(PathOf(fileName).filename());
    if (lock->error() == QLockFile::LockFailedError)
        throw std::runtime_error("The track file " + name + " is being written by another job: " + Holder(*lock)
                                 + " holds " + name + ".lock");
    throw std::runtime_error("The track file " + name + " cannot be locked: " + name + ".lock cannot be made");
}

void CheckTrackFilesFree(const TTrackSurvey &survey, const std::string &folder)
{
    // The returned hold is dropped at the end of each statement, so the check keeps no file
    // locked; the first one held elsewhere ends it.
    for (const TExistingTrack &file : survey.Files)
        HoldTrackFile(PathText(PathOf(folder) / file.FileName));
}
