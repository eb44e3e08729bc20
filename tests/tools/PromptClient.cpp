// SPDX-License-Identifier: MIT
#include "PromptClient.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Talks to a raw terminal device through a non-blocking descriptor, with poll doing the waiting
// and a steady-clock deadline bounding it. Input goes through readSome into m_pending, from which
// readUntilPrompt cuts one answer at a time and readFor takes everything. Text left there by one
// call is therefore seen first by the next.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 because poll takes a negative timeout as no limit.
    return left > 0 ? int(left) : 0;
}

} // namespace

PromptClient::PromptClient(const std::string &path)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "open " + path);
    termios tio {};
    if (::tcgetattr(m_fd, &tio) != 0) {
        // close may change errno, so it is saved first; the descriptor is closed here because the
        // destructor does not run when a constructor throws.
        const int err = errno;
        ::close(m_fd);
        throw std::system_error(err, std::generic_category(), "tcgetattr " + path);
    }
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        const int err = errno;
        ::close(m_fd);
        throw std::system_error(err, std::generic_category(), "tcsetattr " + path);
    }
}

PromptClient::~PromptClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PromptClient::send(std::string_view bytes, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd p {m_fd, POLLOUT, 0};
        // remainingMs drops fractions of a millisecond, so poll may return 0 just before the
        // deadline; the clock decides whether time is up. An interrupted poll is retried the same
        // way.
        if (::poll(&p, 1, remainingMs(deadline)) <= 0 && Clock::now() >= deadline)
            return false;
    }
    return true;
}

PromptClient::ReadResult PromptClient::readSome(int timeoutMs)
{
    pollfd p {m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0)
        return ReadResult::Nothing;
    char buffer[8192];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0) {
        ++m_dataReads;
        m_pending.append(buffer, std::size_t(n));
        return ReadResult::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return ReadResult::Nothing;
    return ReadResult::Closed; // end of file, EIO after a hang-up
}

std::optional<std::string> PromptClient::readUntilPrompt(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::size_t searched = 0;
    for (;;) {
        const std::size_t prompt = m_pending.find('>', searched);
        if (prompt != std::string::npos) {
            std::string answer = m_pending.substr(0, prompt + 1);
            // With "1>1>" pending, this call returns "1>" and the next finds the other without
            // reading.
            m_pending.erase(0, prompt + 1);
            return answer;
        }
        searched = m_pending.size();
        const int left = remainingMs(deadline);
        // The buffer was searched first, so a prompt already pending is found even with a zero
        // timeout.
        if (left == 0 || readSome(left) == ReadResult::Closed)
            return std::nullopt;
    }
}

std::optional<std::string> PromptClient::transact(std::string_view item, std::chrono::milliseconds timeout)
{
    if (!send(item, timeout))
        return std::nullopt;
    // The read gets a full timeout of its own, so the whole exchange may take twice the value.
    return readUntilPrompt(timeout);
}

std::string PromptClient::readFor(std::chrono::milliseconds window)
{
    const auto deadline = Clock::now() + window;
    while (remainingMs(deadline) > 0)
        if (readSome(remainingMs(deadline)) == ReadResult::Closed)
            break;
    std::string all;
    all.swap(m_pending);
    return all;
}

bool PromptClient::waitForHangUp(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p {m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready <= 0)
            return false;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        // Reading the waiting bytes into m_pending keeps them for later calls and stops poll from
        // waking on the same data again.
        if (readSome(0) == ReadResult::Closed)
            return true;
    }
}
