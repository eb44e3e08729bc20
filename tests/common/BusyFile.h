// SPDX-License-Identifier: MIT
#pragma once
// A file that no program can open for writing while this object lives, root included, whose
// bytes stay readable: on Linux a copy of a small program running from it (the system refuses
// writes to a running program's file), on Windows a handle to it that lets others only read.
// Whatever the file held is replaced by that program on Linux; on Windows it is kept.

#include <string>

class TBusyFile {
public:
    explicit TBusyFile(const std::string &path);
    ~TBusyFile();
    TBusyFile(const TBusyFile &) = delete;
    TBusyFile &operator=(const TBusyFile &) = delete;

    // Whether opening the file for writing is refused now: a system that allows it cannot
    // make this fixture, and the case is skipped.
    bool Busy() const;

private:
    std::string path_;
    long long holder_ = -1; // the running program's process, or the handle
};
