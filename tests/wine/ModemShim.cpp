// SPDX-License-Identifier: MIT
// Preloaded into the Wine process of the Windows tests. A pseudo-terminal has no modem lines:
// TIOCMGET fails there, and Wine's wait for serial events then ends at once with "operation
// aborted", before any byte arrives. A real serial port has the lines. Here the modem-line
// requests that the device refuses as unknown answer as a port with CTS, DSR and DCD raised
// would; every other request, and every other failure (a hung-up line's EIO), goes through.
// Every open is also made with O_NOCTTY: the wineserver, a session leader without a terminal,
// opens the COM port's pseudo-terminal, which would otherwise become its controlling terminal
// and be hung up, with whatever pty reuses its number, when the wineserver ends.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>

namespace {

template <typename Open>
Open next(const char *name)
{
    return reinterpret_cast<Open>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

#define KORVANE_OPEN(name)                                                                  \
    extern "C" int name(const char *path, int flags, ...)                                   \
    {                                                                                       \
        static const auto real = next<int (*)(const char *, int, mode_t)>(#name);           \
        va_list args;                                                                       \
        va_start(args, flags);                                                              \
        const mode_t mode = modeOf(flags, args);                                            \
        va_end(args);                                                                       \
        return real(path, flags | O_NOCTTY, mode);                                          \
    }
#define KORVANE_OPENAT(name)                                                                \
    extern "C" int name(int dir, const char *path, int flags, ...)                          \
    {                                                                                       \
        static const auto real = next<int (*)(int, const char *, int, mode_t)>(#name);      \
        va_list args;                                                                       \
        va_start(args, flags);                                                              \
        const mode_t mode = modeOf(flags, args);                                            \
        va_end(args);                                                                       \
        return real(dir, path, flags | O_NOCTTY, mode);                                     \
    }
KORVANE_OPEN(open)
KORVANE_OPEN(open64)
KORVANE_OPENAT(openat)
KORVANE_OPENAT(openat64)

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    using Real = int (*)(int, unsigned long, void *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    const int result = real(fd, request, argument);
    if (result == -1 && (errno == ENOTTY || errno == EINVAL)) {
        switch (request) {
        case TIOCMGET:
            *static_cast<int *>(argument) = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_DTR | TIOCM_RTS;
            return 0;
        case TIOCMSET:
        case TIOCMBIS:
        case TIOCMBIC:
            return 0;
        default:
            break;
        }
    }
    return result;
}
