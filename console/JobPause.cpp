// SPDX-License-Identifier: MIT
#include "console/JobPause.h"

#include "transfer/DriveCommands.h"

bool TJobPause::Pause()
{
    if (paused_)
        return false;
    paused_ = true;
    // Losing the line again during a wake drops that wake, so a later prompt is not taken for its
    // next step.
    stage_ = 0;
    return true;
}

bool TJobPause::Resume()
{
    if (!paused_)
        return false;
    paused_ = false;
    return true;
}

QByteArray TJobPause::Wake()
{
    stage_ = 1;
    return QByteArray(kCtrlZ);
}

// The stage goes 1, 2, 0: the prompt after Ctrl-Z returns the level command, the one after that
// returns empty.
std::string TJobPause::AtPrompt()
{
    if (stage_ == 1) {
        stage_ = 2;
        return LevelCommand(2);
    }
    stage_ = 0;
    return {};
}

void TJobPause::Reset()
{
    paused_ = false;
    stage_ = 0;
}
