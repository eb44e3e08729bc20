// SPDX-License-Identifier: MIT
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs one child process and reads its standard output through a pipe under deadlines. Start sets
// the pid and the pipe's read end; ReadLine and ReadAll both draw on Fill, which moves bytes from
// the pipe into a shared buffer, so text left by one is there for the other. Stop or Wait then
// reaps the child and keeps its status.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    // The cast drops fractions: with 0.9 ms left the result is 0, and poll only looks without
    // waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TProcess::~TProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        ::close(out_);
}

bool TProcess::Start(const std::string &program, const std::vector<std::string> &args,
                     const std::string &stderrPath, std::string &error)
{
    int pipeFds[2];
    // Close-on-exec keeps both ends out of spawned programs; the child's copy made by dup2 lacks
    // the flag and survives as its standard output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end has to go as well: while it is open, read never reports the end of
    // output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        // A failed spawn may leave anything in pid_, and the destructor and Stop signal whatever
        // is above 0.
        pid_ = -1;
        error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    out_ = pipeFds[0];
    return true;
}

// Reads what is there once it comes; false on timeout or end of output.
bool TProcess::Fill(Clock::time_point deadline)
{
    if (out_ < 0)
        return false;
    pollfd p {out_, POLLIN, 0};
    const int ready = ::poll(&p, 1, RemainingMs(deadline));
    if (ready <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    // An interrupted read counts as progress, so the caller simply comes round again with the same
    // deadline.
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0) {
        ::close(out_);
        out_ = -1;
        return false;
    }
    buffered_.append(buffer, std::size_t(n));
    return true;
}

std::optional<std::string> TProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        // An unfinished last line stays in buffered_, where ReadAll can still fetch it.
        if (!Fill(deadline))
            return std::nullopt;
    }
}

bool TProcess::ReadAll(std::string &out, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (out_ >= 0) {
        // Fill is also false at the end of output, but then out_ is -1; still open means the time
        // ran out, and the partial text is handed over.
        if (!Fill(deadline) && out_ >= 0) {
            out += buffered_;
            buffered_.clear();
            return false;
        }
    }
    out += buffered_;
    buffered_.clear();
    return true;
}

int TProcess::Stop(std::chrono::milliseconds grace)
{
    // Already reaped: the stored status answers again, and no signal goes to a pid the system may
    // have reused.
    if (pid_ <= 0)
        return ExitCode(status_);
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + grace;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
        if (done == pid_)
            break;
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return ExitCode(status_);
}

int TProcess::Wait()
{
    if (pid_ > 0) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    return ExitCode(status_);
}

std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating zero, so the length comes from n.
    return std::string(path, std::size_t(n));
}
