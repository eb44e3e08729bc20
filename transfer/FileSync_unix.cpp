// SPDX-License-Identifier: MIT
#include "transfer/FileSync.h"

#include <cerrno>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Carries out the file calls on POSIX descriptors, turning errno into the returned error right
// after a call fails. Opening, cutting, writing and syncing start again when a signal interrupts
// them. For a replaced file to outlast a power cut, its data is synced first, then it is renamed,
// then its folder is synced.
std::error_code LastError()
{
    return {errno, std::generic_category()};
}

} // namespace

int OpenFileForWriting(const std::string &name, TOpenFor mode, std::error_code &error)
{
    // Existing adds neither flag, so a missing file is an error and is not created.
    const int flags = O_WRONLY | O_CLOEXEC | (mode == TOpenFor::Fresh ? O_CREAT | O_TRUNC : 0)
                      | (mode == TOpenFor::Keeping ? O_CREAT : 0);
    int file = -1;
    do
        file = ::open(name.c_str(), flags, 0666);
    while (file < 0 && errno == EINTR);
    error = file < 0 ? LastError() : std::error_code();
    return file;
}

// As O_TRUNC would: a file that is no regular file (the null device) is left as it is.
std::error_code EmptyFile(int file)
{
    struct stat status {};
    if (::fstat(file, &status) < 0)
        return LastError();
    if (!S_ISREG(status.st_mode))
        return {};
    int result = -1;
    do
        result = ::ftruncate(file, 0);
    while (result < 0 && errno == EINTR);
    return result < 0 ? LastError() : std::error_code();
}

std::error_code WriteFileAt(int file, std::int64_t offset, std::string_view bytes)
{
    // Subtracting the size from the limit avoids the overflow that offset plus size could cause.
    if (offset < 0 || offset > std::numeric_limits<off_t>::max() - static_cast<std::int64_t>(bytes.size()))
        return {EFBIG, std::generic_category()};
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written sets no errno, so EIO stands in and the loop cannot spin forever.
        if (written <= 0)
            return written < 0 ? LastError() : std::error_code(EIO, std::generic_category());
        // pwrite may take only part: with 200 of 512 bytes written, the next round writes 312 at
        // offset + 200.
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return {};
}

std::error_code SyncFileData(int file)
{
    int result = 0;
    do
        result = ::fdatasync(file);
    while (result != 0 && errno == EINTR);
    return result != 0 ? LastError() : std::error_code();
}

// Not tried again on EINTR: Linux has released the descriptor whatever close says.
std::error_code CloseFile(int file)
{
    return ::close(file) != 0 ? LastError() : std::error_code();
}

std::error_code RemoveFile(const std::string &name)
{
    return ::unlink(name.c_str()) != 0 ? LastError() : std::error_code();
}

std::error_code ReplaceName(const std::string &from, const std::string &to, bool)
{
    // rename fails across file systems, so both names must be on the same one.
    return ::rename(from.c_str(), to.c_str()) != 0 ? LastError() : std::error_code();
}

std::error_code SyncFolderOf(const std::string &fileName)
{
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    // A bare file name has an empty parent, which means the current folder.
    const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return LastError();
    int result = 0;
    do
        result = ::fsync(dir);
    while (result != 0 && errno == EINTR);
    // Read before close, which may change errno.
    const std::error_code error = result != 0 ? LastError() : std::error_code();
    ::close(dir);
    return error;
}
