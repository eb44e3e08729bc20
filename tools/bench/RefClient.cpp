// SPDX-License-Identifier: MIT
#include "RefClient.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace bench {
namespace {

[[noreturn]] void Fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

TRefClient::TRefClient(const std::string &path)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        Fail("open " + path);
    termios tio {};
    if (::tcgetattr(fd_, &tio) != 0)
        Fail("tcgetattr " + path);
    ::cfmakeraw(&tio);
    // A read returns as soon as anything is there, or with nothing after 5 s: one call a wait.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 50;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
        Fail("tcsetattr " + path);
}

TRefClient::~TRefClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TRefClient::Ask(std::string_view item, std::string &answer)
{
    while (!item.empty()) {
        const ssize_t n = ::write(fd_, item.data(), item.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("write");
        item.remove_prefix(std::size_t(n));
        lineBytes_ += std::uint64_t(n);
    }
    answer.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("read");
        if (n == 0)
            throw std::runtime_error("the drive did not answer within 5 s");
        answer.append(buffer, std::size_t(n));
        lineBytes_ += std::uint64_t(n);
        // The prompt ends every answer; neither echoes nor dumps hold a '>'.
        if (std::memchr(buffer, '>', std::size_t(n)))
            return;
    }
}

} // namespace bench
