// SPDX-License-Identifier: MIT
#include "PtyPair.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace simdrive {
namespace {

// Returns false so that open() can report and leave in one statement.
bool fail(std::string &error, const char *what)
{
    error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

} // namespace

PtyPair::~PtyPair()
{
    hangUp();
}

// A failure part-way leaves the descriptors opened so far in the members; hangUp() or the
// destructor closes them.
bool PtyPair::open(std::string &error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(error, "posix_openpt");
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    if (::grantpt(m_master) != 0)
        return fail(error, "grantpt");
    if (::unlockpt(m_master) != 0)
        return fail(error, "unlockpt");

    // Raw before anything is written: a cooked line would translate CR/LF and
    // echo the program's bytes back to it.
    termios tio {};
    if (::tcgetattr(m_master, &tio) != 0)
        return fail(error, "tcgetattr");
    ::cfmakeraw(&tio);
    // A read on the slave returns as soon as one byte is there, with no timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(m_master, TCSANOW, &tio) != 0)
        return fail(error, "tcsetattr");

    const char *name = ::ptsname(m_master);
    if (!name)
        return fail(error, "ptsname");
    // Copied because ptsname() may return a static buffer that a later call overwrites.
    m_slavePath = name;

    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail(error, "open slave");

    const int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(error, "fcntl O_NONBLOCK");
    return true;
}

std::size_t PtyPair::unreadBySlave() const
{
    // A closed slave or a failed query counts as nothing unread, so whoever waits for zero isn't
    // held up for good.
    int pending = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &pending) != 0 || pending < 0)
        return 0;
    return std::size_t(pending);
}

void PtyPair::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // Resetting both makes a second call harmless, which the destructor relies on after an
    // explicit hang-up.
    m_master = -1;
    m_slave = -1;
}

} // namespace simdrive
