// SPDX-License-Identifier: MIT
// Loaded into the job runner with LD_PRELOAD by the power-cut test (Linux only): logs, in the
// order they happen, the calls that change the files of one folder, with every byte written, so
// that the test can replay a power cut at any point of a real job (CrashReplay.h).
// KORVANE_RECORD_FOLDER names the folder, KORVANE_RECORD_LOG the log; one line a call:
//   open FD FLAGS NAME        FLAGS in hexadecimal; NAME "." for the folder itself
//   write FD OFFSET HEX       the bytes the call wrote, at the offset they went to
//   ftruncate FD LENGTH | fsync FD | fdatasync FD | close FD
//   rename FROM TO | unlink NAME
// Names are the folder's own; a name outside it reads "-". Only calls that succeeded are logged,
// each under one lock with its logging, so the log's order is the order the system saw them in.
// The calls go through the C library's symbols: what the program's own code calls, not the
// library's inner calls (stdio's writes): the track writer calls them itself.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kMaxFd = 1 << 16;

char folder[PATH_MAX];
std::size_t folderLength = 0;
int logFile = -1;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> recorded[kMaxFd]; // the descriptor is open on a name in the folder

template <class F> F Real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

#define REAL(name) static const auto real = Real<decltype(&::name)>(#name)

// The log's own writes, past the recorder.
void Emit(const char *text, std::size_t size)
{
    static const auto realWrite = Real<decltype(&::write)>("write");
    while (size > 0) {
        const ssize_t n = realWrite(logFile, text, size);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0) {
            text += n;
            size -= static_cast<std::size_t>(n);
        }
    }
}

void Emit(const char *text)
{
    Emit(text, std::strlen(text));
}

void EmitLine(const char *format, ...)
{
    char line[3 * PATH_MAX];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        Emit(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1);
}

void EmitHex(const void *bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto *p = static_cast<const unsigned char *>(bytes);
    char chunk[1024];
    std::size_t used = 0;
    for (std::size_t i = 0; i < size; ++i) {
        chunk[used++] = digits[p[i] >> 4];
        chunk[used++] = digits[p[i] & 15];
        if (used == sizeof chunk) {
            Emit(chunk, used);
            used = 0;
        }
    }
    Emit(chunk, used);
}

__attribute__((constructor)) void Start()
{
    const char *dir = std::getenv("KORVANE_RECORD_FOLDER");
    const char *log = std::getenv("KORVANE_RECORD_LOG");
    if (!dir || !log || !::realpath(dir, folder))
        return;
    folderLength = std::strlen(folder);
    static const auto realOpen = Real<int (*)(const char *, int, ...)>("open");
    logFile = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool Recording()
{
    return logFile >= 0;
}

bool IsRecorded(int fd)
{
    return fd >= 0 && fd < kMaxFd && recorded[fd].load();
}

// The path as one absolute name with no "." or ".." left, into out.
bool Absolute(int dirfd, const char *path, char *out, std::size_t size)
{
    char joined[2 * PATH_MAX];
    if (path[0] == '/') {
        std::snprintf(joined, sizeof joined, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!::getcwd(base, sizeof base))
                return false;
        } else {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = ::readlink(link, base, sizeof base - 1);
            if (n <= 0)
                return false;
            base[n] = '\0';
        }
        std::snprintf(joined, sizeof joined, "%s/%s", base, path);
    }
    std::size_t used = 0;
    out[0] = '\0';
    char *state = nullptr;
    for (char *part = ::strtok_r(joined, "/", &state); part; part = ::strtok_r(nullptr, "/", &state)) {
        if (std::strcmp(part, ".") == 0)
            continue;
        if (std::strcmp(part, "..") == 0) {
            while (used > 0 && out[used - 1] != '/')
                --used;
            if (used > 0)
                --used;
            out[used] = '\0';
            continue;
        }
        const std::size_t length = std::strlen(part);
        if (used + 1 + length + 1 > size)
            return false;
        out[used++] = '/';
        std::memcpy(out + used, part, length + 1);
        used += length;
    }
    if (used == 0)
        std::snprintf(out, size, "/");
    return true;
}

// The name in the folder ("." for the folder itself), or nullptr for a path outside it.
const char *NameInFolder(int dirfd, const char *path, char *buffer, std::size_t size)
{
    if (!Recording() || !path || !Absolute(dirfd, path, buffer, size))
        return nullptr;
    if (std::strncmp(buffer, folder, folderLength) != 0)
        return nullptr;
    const char *rest = buffer + folderLength;
    if (*rest == '\0')
        return ".";
    if (*rest != '/' || std::strchr(rest + 1, '/'))
        return nullptr;
    return rest + 1;
}

struct TLock {
    TLock() { pthread_mutex_lock(&lock); }
    ~TLock() { pthread_mutex_unlock(&lock); }
};

template <class Call> int OpenAt(int dirfd, const char *path, int flags, Call &&call)
{
    char buffer[PATH_MAX];
    const char *name = NameInFolder(dirfd, path, buffer, sizeof buffer);
    if (!name) {
        // A descriptor the C library closed inside (closedir, fclose) may come back here.
        const int fd = call();
        if (fd >= 0 && fd < kMaxFd && recorded[fd].load()) {
            TLock held;
            recorded[fd].store(false);
        }
        return fd;
    }
    TLock held;
    const int fd = call();
    if (fd >= 0 && fd < kMaxFd) {
        recorded[fd].store(true);
        EmitLine("open %d %x %s\n", fd, static_cast<unsigned>(flags), name);
    }
    return fd;
}

mode_t ModeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

ssize_t Write(int fd, const void *bytes, ssize_t written, off_t offset)
{
    if (written > 0) {
        EmitLine("write %d %lld ", fd, static_cast<long long>(offset));
        EmitHex(bytes, static_cast<std::size_t>(written));
        Emit("\n");
    }
    return written;
}

template <class Call> int Sync(int fd, const char *what, Call &&call)
{
    if (!IsRecorded(fd))
        return call();
    TLock held;
    const int result = call();
    if (result == 0)
        EmitLine("%s %d\n", what, fd);
    return result;
}

int Rename(int olddirfd, const char *from, int newdirfd, const char *to, unsigned flags)
{
    REAL(renameat2);
    char fromBuffer[PATH_MAX], toBuffer[PATH_MAX];
    const char *fromName = NameInFolder(olddirfd, from, fromBuffer, sizeof fromBuffer);
    const char *toName = NameInFolder(newdirfd, to, toBuffer, sizeof toBuffer);
    if (!fromName && !toName)
        return real(olddirfd, from, newdirfd, to, flags);
    TLock held;
    const int result = real(olddirfd, from, newdirfd, to, flags);
    if (result == 0)
        EmitLine("rename %s %s\n", fromName ? fromName : "-", toName ? toName : "-");
    return result;
}

int Unlink(int dirfd, const char *path, int flags)
{
    REAL(unlinkat);
    char buffer[PATH_MAX];
    const char *name = NameInFolder(dirfd, path, buffer, sizeof buffer);
    if (!name)
        return real(dirfd, path, flags);
    TLock held;
    const int result = real(dirfd, path, flags);
    if (result == 0 && !(flags & AT_REMOVEDIR))
        EmitLine("unlink %s\n", name);
    return result;
}

// Both spellings record alike.
template <class TReal>
int Truncate(TReal real, int fd, long long length)
{
    if (!IsRecorded(fd))
        return real(fd, length);
    TLock held;
    const int result = real(fd, length);
    if (result == 0)
        EmitLine("ftruncate %d %lld\n", fd, length);
    return result;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    REAL(open);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, [&] { return real(path, flags, mode); });
}

int open64(const char *path, int flags, ...)
{
    REAL(open64);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, [&] { return real(path, flags, mode); });
}

int openat(int dirfd, const char *path, int flags, ...)
{
    REAL(openat);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirfd, path, flags, [&] { return real(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    REAL(openat64);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirfd, path, flags, [&] { return real(dirfd, path, flags, mode); });
}

int creat(const char *path, mode_t mode)
{
    REAL(creat);
    return OpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, [&] { return real(path, mode); });
}

int creat64(const char *path, mode_t mode)
{
    REAL(creat64);
    return OpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, [&] { return real(path, mode); });
}

ssize_t write(int fd, const void *bytes, size_t size)
{
    REAL(write);
    if (!IsRecorded(fd))
        return real(fd, bytes, size);
    TLock held;
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    return Write(fd, bytes, real(fd, bytes, size), offset);
}

ssize_t pwrite(int fd, const void *bytes, size_t size, off_t offset)
{
    REAL(pwrite);
    if (!IsRecorded(fd))
        return real(fd, bytes, size, offset);
    TLock held;
    return Write(fd, bytes, real(fd, bytes, size, offset), offset);
}

ssize_t pwrite64(int fd, const void *bytes, size_t size, off64_t offset)
{
    REAL(pwrite64);
    if (!IsRecorded(fd))
        return real(fd, bytes, size, offset);
    TLock held;
    return Write(fd, bytes, real(fd, bytes, size, offset), static_cast<off_t>(offset));
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    return Truncate(real, fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    REAL(ftruncate64);
    return Truncate(real, fd, length);
}

int fsync(int fd)
{
    REAL(fsync);
    return Sync(fd, "fsync", [&] { return real(fd); });
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    return Sync(fd, "fdatasync", [&] { return real(fd); });
}

int close(int fd)
{
    REAL(close);
    if (!IsRecorded(fd))
        return real(fd);
    TLock held;
    recorded[fd].store(false);
    const int result = real(fd);
    EmitLine("close %d\n", fd); // the descriptor is gone whatever close says
    return result;
}

int rename(const char *from, const char *to)
{
    return Rename(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int renameat(int olddirfd, const char *from, int newdirfd, const char *to)
{
    return Rename(olddirfd, from, newdirfd, to, 0);
}

int renameat2(int olddirfd, const char *from, int newdirfd, const char *to, unsigned flags)
{
    return Rename(olddirfd, from, newdirfd, to, flags);
}

int unlink(const char *path)
{
    return Unlink(AT_FDCWD, path, 0);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    return Unlink(dirfd, path, flags);
}

} // extern "C"
