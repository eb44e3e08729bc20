// SPDX-License-Identifier: MIT
// The single-threaded poll loop: reads the program's bytes from the master,
// logs them, turns them into items, queues the answers and writes them out
// until a stop signal. Also carries out --stop-after and --hangup-after, and
// feeds the turnaround log when there is one.
#pragma once

#include "DriveConsole.h"
#include "ItemSplitter.h"
#include "LineWriter.h"
#include "Options.h"
#include "PtyPair.h"
#include "TurnaroundLog.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>

namespace simdrive {

class Session {
public:
    // rxLogFd may be -1, turnaround null.
    Session(const Options &options, PtyPair &pty, DriveConsole &console, int rxLogFd,
            TurnaroundLog *turnaround = nullptr);

    // Returns the exit code once SIGTERM/SIGINT arrived.
    int run();

private:
    enum class State {
        Serving,
        HangingUp, // answers of the last item still on their way to the reader
        HungUp,    // our ends closed; only waiting to be stopped
    };

    void readMaster();
    void handleBytes(const char *data, std::size_t size);
    void handleItem(const Item &item);
    void continueHangUp(Clock::time_point now);
    void hangUpNow(const char *why);
    // How long poll may wait: null for no limit, else into the given timespec.
    const timespec *pollTimeout(Clock::time_point now, timespec &out) const;
    void noteAnswersWritten();

    const Options &m_options;
    PtyPair &m_pty;
    DriveConsole &m_console;
    int m_rxLog;
    ItemSplitter m_splitter;
    LineWriter m_writer;
    TurnaroundLog *m_turnaround;
    std::deque<Item::Kind> m_answerKinds; // of answers queued and not yet written
    std::uint64_t m_answersNoted = 0;

    State m_state = State::Serving;
    std::uint64_t m_items = 0;
    Clock::time_point m_hangUpDeadline {};
    std::optional<Clock::time_point> m_drainedSince;
};

} // namespace simdrive
