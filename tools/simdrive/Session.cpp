// SPDX-License-Identifier: MIT
#include "Session.h"

#include "StopSignal.h"
#include "Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace simdrive {
namespace {

using namespace std::chrono_literals;

// A hang-up closes the master only once the reader has taken the last answer
// (Linux drops unread slave input on hang-up), or after this long regardless.
constexpr auto kHangUpPatience = 2s;
// The slave's queue must stay empty this long: bytes may still be in the
// kernel's flip buffer when FIONREAD first says zero.
constexpr auto kDrainSettle = 20ms;
constexpr auto kHangUpPoll = 5ms;

const char *kindName(Item::Kind kind)
{
    switch (kind) {
    case Item::Kind::Line:
        return "line";
    case Item::Kind::LoneLf:
        return "lone LF";
    case Item::Kind::CtrlZ:
        return "Ctrl-Z";
    }
    return "?";
}

} // namespace

// The pair must be open already, because its master descriptor is handed to the writer here. The
// callback captures this, so the Session has to stay at its address.
Session::Session(const Options &options, PtyPair &pty, DriveConsole &console, int rxLogFd,
                 TurnaroundLog *turnaround)
    : m_options(options), m_pty(pty), m_console(console), m_rxLog(rxLogFd),
      m_writer(options.chunk, options.seed, options.gapUs, options.baud, options.latencyMs), m_turnaround(turnaround)
{
    m_writer.setFd(m_pty.master());
    if (m_options.splitAtGt)
        m_writer.cutAfterGt([this] { return m_pty.unreadBySlave() == 0; });
    // handleItem() tests the limit only after an item, so a limit of 0 would otherwise let the
    // first item be answered.
    if (m_options.hangupAfter && *m_options.hangupAfter == 0) {
        m_state = State::HangingUp;
        m_hangUpDeadline = Clock::now() + kHangUpPatience;
    }
}

// Returns 0 on a stop signal and 1 when polling fails. A lost line does not end it: the loop goes
// on with the stop signal alone. Each turn reads, then writes, then checks the hang-up, so a new
// answer can go out in the same turn.
int Session::run()
{
    for (;;) {
        pollfd fds[2] = {{StopSignal::fd(), POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        if (m_pty.isOpen()) {
            // POLLOUT is asked for only after a full line; a line with room would otherwise wake
            // the loop constantly.
            fds[1] = {m_pty.master(), short(POLLIN | (m_writer.blocked() ? POLLOUT : 0)), 0};
            count = 2;
        }
        timespec timeout {};
        const int ready = ::ppoll(fds, count, pollTimeout(Clock::now(), timeout), nullptr);
        if (ready < 0 && errno != EINTR) {
            logLine(std::string("poll: ") + std::strerror(errno));
            return 1;
        }
        if (fds[0].revents & POLLIN)
            return 0;

        if (count == 2 && ready > 0) {
            // Input comes first, so bytes still readable are taken before a hang-up reported with
            // them is acted on.
            if (fds[1].revents & POLLIN)
                readMaster();
            else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
                hangUpNow("line lost");
        }
        const auto now = Clock::now();
        if (m_pty.isOpen() && !m_writer.pump(now)) {
            logLine(std::string("write: ") + std::strerror(errno));
            hangUpNow("write failed");
        }
        if (m_turnaround)
            noteAnswersWritten();
        if (m_state == State::HangingUp)
            continueHangUp(now);
    }
}

// To the microsecond: a millisecond rounded up would add up to a millisecond to every answer
// held for a latency of one.
const timespec *Session::pollTimeout(Clock::time_point now, timespec &out) const
{
    // With no wake time the null result lets ppoll() wait until a descriptor is ready. While
    // hanging up there is always one, since the reader emptying the queue raises no event here.
    std::optional<Clock::time_point> wake = m_writer.wakeAt();
    if (m_state == State::HangingUp) {
        const auto check = now + kHangUpPoll;
        wake = wake ? std::min(*wake, check) : check;
    }
    if (!wake)
        return nullptr;
    const auto ns = *wake <= now ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(*wake - now).count();
    // 2500000000 ns becomes 2 s and 500000000 ns, as tv_nsec must stay below one second.
    out.tv_sec = time_t(ns / 1'000'000'000);
    out.tv_nsec = long(ns % 1'000'000'000);
    return &out;
}

void Session::readMaster()
{
    char buffer[16384];
    const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        logLine(std::string("read: ") + std::strerror(errno));
        hangUpNow("read failed");
        return;
    }
    if (n == 0)
        return;
    if (m_turnaround)
        m_turnaround->bytesRead(Clock::now(), !m_writer.idle());
    if (m_rxLog >= 0) {
        [[maybe_unused]] const ssize_t w = ::write(m_rxLog, buffer, std::size_t(n));
    }
    handleBytes(buffer, std::size_t(n));
}

void Session::handleBytes(const char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // The mode is asked again for each byte, because an item handled earlier in the same read
        // may have changed it.
        std::optional<Item> item = m_splitter.push(data[i], m_console.inDataMode());
        if (item)
            handleItem(*item);
    }
}

void Session::handleItem(const Item &item)
{
    // Unanswered items count too. With --stop-after 3, items 1 to 3 are answered and item 4 is the
    // first to be ignored.
    ++m_items;
    const bool stopped = m_options.stopAfter && m_items > *m_options.stopAfter;
    const bool serving = m_state == State::Serving && !stopped;
    if (m_options.trace) {
        std::string message = "item " + std::to_string(m_items) + " " + kindName(item.kind);
        if (item.kind == Item::Kind::Line)
            message += " \"" + escaped(item.text) + "\"";
        if (!serving)
            message += stopped ? " (stopped: not answered)" : " (hung up: not answered)";
        logLine(message);
    }
    // A stopped drive is a dead drive: it no longer acts on commands either.
    if (!serving)
        return;

    std::string answer = m_console.answer(item);
    if (m_options.trace)
        logLine("answer \"" + escaped(answer) + "\"");
    // One kind is queued per answer, in the order of enqueue(), so noteAnswersWritten() can match
    // them to the writer's count.
    if (m_turnaround)
        m_answerKinds.push_back(item.kind);
    m_writer.enqueue(std::move(answer), std::chrono::milliseconds(m_console.takeAnswerDelayMs()));

    // Tested after enqueue(), so the item that reaches the limit still gets its answer.
    if (m_options.hangupAfter && m_items >= *m_options.hangupAfter) {
        m_state = State::HangingUp;
        m_hangUpDeadline = Clock::now() + kHangUpPatience;
        m_drainedSince.reset();
    }
}

// One pump() may finish several answers; they are logged as one, with the kind of the last. If 1
// was noted and 3 are written, two kinds are popped and the second is used.
void Session::noteAnswersWritten()
{
    if (m_writer.piecesWritten() == m_answersNoted)
        return;
    Item::Kind kind = Item::Kind::Line;
    while (m_answersNoted < m_writer.piecesWritten() && !m_answerKinds.empty()) {
        kind = m_answerKinds.front();
        m_answerKinds.pop_front();
        ++m_answersNoted;
    }
    m_answersNoted = m_writer.piecesWritten();
    m_turnaround->answerWritten(m_writer.lastPieceWrittenAt(), kind, !m_writer.idle());
}

// The queue must be seen empty without a break: if it empties at 100 ms and is still empty at
// every check, the line closes at the first check from 120 ms on. Unread bytes in between restart
// the wait.
void Session::continueHangUp(Clock::time_point now)
{
    if (now >= m_hangUpDeadline)
        return hangUpNow("hang-up (reader did not take the last answer)");
    if (!m_writer.idle() || m_pty.unreadBySlave() > 0) {
        m_drainedSince.reset();
        return;
    }
    if (!m_drainedSince)
        m_drainedSince = now;
    else if (now - *m_drainedSince >= kDrainSettle)
        hangUpNow("hang-up");
}

// Does nothing on a closed line, so several failures in one turn log once. The writer loses its
// queue and descriptor before the close, so nothing is written to a number the system may reuse.
void Session::hangUpNow(const char *why)
{
    if (!m_pty.isOpen())
        return;
    logLine(std::string(why) + " after " + std::to_string(m_items) + " items; waiting for a stop signal");
    m_writer.discard();
    m_writer.setFd(-1);
    m_pty.hangUp();
    m_state = State::HungUp;
}

} // namespace simdrive
