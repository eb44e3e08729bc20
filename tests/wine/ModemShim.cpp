// Preloaded into the Wine process of the Windows tests. A pseudo-terminal has no modem lines:
// TIOCMGET fails there, and Wine's wait for serial events then ends at once with "operation
// aborted", before any byte arrives. A real serial port has the lines. Here the modem-line
// requests that the device refuses as unknown answer as a port with CTS, DSR and DCD raised
// would; every other request, and every other failure (a hung-up line's EIO), goes through.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/ioctl.h>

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
