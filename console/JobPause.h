// SPDX-License-Identifier: MIT
#pragma once
// Whether a job waits for the line, and how far the drive has been woken again: Ctrl-Z out, then
// the level command, as Enter T and Start leave it, before the job's own steps go on. The engine
// owns one and calls it under its lock; it sends what this names.

#include <QByteArray>
#include <string>

class TJobPause {
public:
    // The line was lost: nothing goes out until Resume. False when already paused.
    bool Pause();
    // The port is open again. False when the job was not paused.
    bool Resume();
    bool Paused() const { return paused_; }
    // Ctrl-Z or the level command is out and its prompt not yet taken.
    bool Waking() const { return stage_ != 0; }

    // Starts waking the drive: the bytes to send now (Ctrl-Z).
    QByteArray Wake();
    // At a prompt while not paused: the level command when it is to go out next (the prompt
    // after Ctrl-Z), else empty, the job's own steps then going on.
    std::string AtPrompt();

    // A job just armed has lost no line yet.
    void Reset();

private:
    bool paused_ = false;
    int stage_ = 0; // 1: Ctrl-Z out, 2: the level command out, then the job's own steps
};
