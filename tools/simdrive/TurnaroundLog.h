// SPDX-License-Identifier: MIT
// How long the program keeps the drive waiting: for each answer, the time
// from its last byte (the prompt) written to the next bytes read from the
// program. One text line per answer, "<kind> <nanoseconds>", kind L for a
// command line, F for a lone line feed, Z for Ctrl-Z. Measured at the drive's
// end of the line, so it holds the program's whole reaction, wake-ups included.
#pragma once

#include "ItemSplitter.h"
#include "LineWriter.h"

#include <cstdio>
#include <optional>
#include <string>

namespace simdrive {

class TurnaroundLog {
public:
    TurnaroundLog() = default;
    ~TurnaroundLog();
    TurnaroundLog(const TurnaroundLog &) = delete;
    TurnaroundLog &operator=(const TurnaroundLog &) = delete;

    // Creates (or empties) the file; false with error set on failure.
    bool open(const std::string &path, std::string &error);

    // The answer to an item of this kind has been written completely.
    // moreQueued: other answers are still waiting to go out, so the program
    // has already sent ahead and this answer gets no figure.
    void answerWritten(Clock::time_point at, Item::Kind kind, bool moreQueued);
    // Bytes came from the program. answerInFlight: an answer is still being
    // written, so those bytes do not answer it and it gets no figure.
    void bytesRead(Clock::time_point at, bool answerInFlight);

private:
    std::FILE *m_file = nullptr;
    std::optional<Clock::time_point> m_since;
    char m_kind = 'L';
    bool m_skipNext = false;
};

} // namespace simdrive
