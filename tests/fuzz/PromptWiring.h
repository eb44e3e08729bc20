// SPDX-License-Identifier: MIT
#pragma once
// What the console's job engine (link/JobEngine.cpp) does with each prompt the receive rules
// find, without its log, its lock and its timers: the level command a job is armed with, the
// two items that wake the drive after a step back, a prompt before the echo of the item sent
// last (transfer/Dispatcher.h: HeardWrong, NoteOutOfStep, StepBack), the pause after the third
// step back in a row on one sector, and Stop Job. The job's own step runs through a function
// the harness gives, so that it can check the step around ::Raspred.

#include "transfer/Dispatcher.h"
#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <functional>
#include <string>

class TPromptWiring {
public:
    // What the harness is told of the wiring's own doings.
    struct TObserver {
        virtual ~TObserver() = default;
        // The answer awaited from now on begins with the echo of this line (empty: none).
        virtual void Expected(const std::string &echo, bool probe) = 0;
        virtual void SteppedBack(const TStepBack &back, bool heardWrong) = 0;
    };

    TPromptWiring(TJobState &job, std::string &replyText, TJobHost &host, std::function<void()> step,
                  TObserver *observer = nullptr);

    // A job just set up: its answers are checked, and the level command goes out.
    void Arm();
    // The answer to the item sent last ended at its prompt.
    void Prompt();
    // A prompt before the echo of the item sent last.
    void Stray();
    // The drive has gone quiet (the engine's silence timer): a job out of step steps back.
    // False when that changes nothing.
    bool Silence();
    // The port is back after a pause: the job wakes the drive and goes on from its sector's start.
    void Resume();
    // Stop Job: a job waiting on the drive's wake-up or on the line ends at once, any other at its
    // next safe point.
    void Stop();
    bool Paused() const { return paused_ && job_.JobMode != 0; }

private:
    void StepBackNow(const std::string &why, const std::string &drivesLine, bool heardWrong);
    void Wake();
    void Expected(const std::string &echo, bool probe = false);

    TJobState &job_;
    std::string &replyText_;
    TJobHost &host_;
    std::function<void()> step_;
    TObserver *observer_;
    bool paused_ = false;
    int resumeStage_ = 0; // 1: Ctrl-Z out, 2: the level command out, then the job's own steps
};
