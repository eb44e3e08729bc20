// SPDX-License-Identifier: MIT
#include "common/Pty.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("pty: ") + what + ": " + std::strerror(errno));
}

// Waits for the master to become readable/writable; false on timeout.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, int(deadline.remainingTime()));
    if (rc <= 0)
        return false;
    // Slave not open (or just closed): no data can come, but it may be reopened; do not spin.
    if ((p.revents & events) == 0) {
        ::usleep(2000);
        return !deadline.hasExpired();
    }
    return true;
}
} // namespace

TPty::TPty()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        fail("grantpt/unlockpt");
    const char *name = ::ptsname(m_master);
    if (!name)
        fail("ptsname");
    m_slave = QString::fromLocal8Bit(name);

    termios tio{};
    if (::tcgetattr(m_master, &tio) != 0)
        fail("tcgetattr master");
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_master, TCSANOW, &tio) != 0)
        fail("tcsetattr master");

    // The slave's settings outlive its opens while the master is open: make it raw now so
    // nothing is echoed or translated before the code under test configures it.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0)
        fail("open slave");
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::close(slave);
}

TPty::~TPty()
{
    hangUp();
}

bool TPty::write(const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype done = 0;
    while (done < bytes.size() && m_master >= 0) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!waitFor(m_master, POLLOUT, deadline))
            return false;
    }
    return done == bytes.size();
}

QByteArray TPty::read(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray got;
    char buf[4096];
    while (got.size() < count && m_master >= 0) {
        const ssize_t n = ::read(m_master, buf, std::min<size_t>(sizeof buf, size_t(count - got.size())));
        if (n > 0) {
            got.append(buf, n);
            continue;
        }
        // EIO: the slave is closed at the moment; keep waiting for it.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            break;
        if (!waitFor(m_master, POLLIN, deadline))
            break;
    }
    return got;
}

void TPty::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
