// SPDX-License-Identifier: MIT
#include "common/BusyFile.h"

#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Copies /bin/sleep over the path and runs the copy, which keeps the file busy until the
// destructor ends that process. With no process started, holder_ stays -1 and Busy() reports
// false.
extern char **environ;

TBusyFile::TBusyFile(const std::string &path) : path_(path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing, error);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    // posix_spawn returns once the program runs from the file: the file is busy from then on.
    char seconds[] = "600";
    char *argv[] = {path_.data(), seconds, nullptr};
    pid_t pid = -1;
    if (!error && ::posix_spawn(&pid, path_.c_str(), nullptr, nullptr, argv, environ) == 0)
        holder_ = pid;
}

TBusyFile::~TBusyFile()
{
    if (holder_ < 0)
        return;
    ::kill(static_cast<pid_t>(holder_), SIGKILL);
    // Waiting after the kill reaps the child, so no zombie is left behind.
    int status = 0;
    ::waitpid(static_cast<pid_t>(holder_), &status, 0);
}

bool TBusyFile::Busy() const
{
    if (holder_ < 0)
        return false;
    // Without O_TRUNC an open that succeeds leaves the file's bytes alone.
    const int file = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (file >= 0)
        ::close(file);
    return file < 0;
}
