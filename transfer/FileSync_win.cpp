// SPDX-License-Identifier: MIT
#include "transfer/FileSync.h"

#include "transfer/JobFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

// How long a replace waits for another program to let go of the file it replaces.
constexpr std::chrono::seconds kHeldAtMost {2};
constexpr DWORD kRetryMs = 10;

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

std::wstring Wide(const std::string &name)
{
    return PathOf(name).wstring();
}

} // namespace

int OpenFileForWriting(const std::string &name, TOpenFor mode, std::error_code &error)
{
    const int flags = _O_WRONLY | _O_BINARY | _O_NOINHERIT | (mode == TOpenFor::Fresh ? _O_CREAT | _O_TRUNC : 0)
                      | (mode == TOpenFor::Keeping ? _O_CREAT : 0);
    const int file = ::_wopen(Wide(name).c_str(), flags, _S_IREAD | _S_IWRITE);
    error = file < 0 ? LastError() : std::error_code();
    return file;
}

std::error_code EmptyFile(int file)
{
    const errno_t error = ::_chsize_s(file, 0);
    return error != 0 ? std::error_code(error, std::generic_category()) : std::error_code();
}

// The writer's thread alone writes a file, so the seek and the write belong together.
std::error_code WriteFileAt(int file, std::int64_t offset, std::string_view bytes)
{
    if (offset < 0 || ::_lseeki64(file, offset, SEEK_SET) < 0)
        return offset < 0 ? std::error_code(EINVAL, std::generic_category()) : LastError();
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int written = ::_write(file, bytes.data(), chunk);
        if (written <= 0)
            return written < 0 ? LastError() : std::error_code(EIO, std::generic_category());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Through a handle of its own to the same file, when the system gives one: the system runs the
// calls on one handle one at a time, and would hold the writer's next write until the flush is
// done. A flush through any handle writes out all of the file's cached bytes.
std::error_code SyncFileData(int file)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file));
    if (handle == INVALID_HANDLE_VALUE)
        return {EBADF, std::generic_category()};
    const HANDLE own = ::ReOpenFile(handle, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    const bool flushed = ::FlushFileBuffers(own != INVALID_HANDLE_VALUE ? own : handle);
    const DWORD error = flushed ? ERROR_SUCCESS : ::GetLastError();
    if (own != INVALID_HANDLE_VALUE)
        ::CloseHandle(own);
    if (!flushed)
        return {static_cast<int>(error), std::system_category()};
    return {};
}

std::error_code CloseFile(int file)
{
    return ::_close(file) != 0 ? LastError() : std::error_code();
}

std::error_code RemoveFile(const std::string &name)
{
    return ::_wunlink(Wide(name).c_str()) != 0 ? LastError() : std::error_code();
}

// A program that holds the file open without FILE_SHARE_DELETE (most do) makes the move fail
// with a sharing violation or access denied until it lets go.
std::error_code ReplaceName(const std::string &from, const std::string &to, bool writeThrough)
{
    const std::wstring source = Wide(from), target = Wide(to);
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (writeThrough ? MOVEFILE_WRITE_THROUGH : 0);
    const auto giveUp = std::chrono::steady_clock::now() + kHeldAtMost;
    for (;;) {
        if (::MoveFileExW(source.c_str(), target.c_str(), flags))
            return {};
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            || std::chrono::steady_clock::now() >= giveUp)
            return {static_cast<int>(error), std::system_category()};
        ::Sleep(kRetryMs);
    }
}

// NTFS keeps its names in a journal written in order, and MOVEFILE_WRITE_THROUGH returns once the
// move is on the disk: there is no folder to sync.
std::error_code SyncFolderOf(const std::string &)
{
    return {};
}
