// SPDX-License-Identifier: MIT
// A child process with its standard output on a pipe: the simulated drive,
// and this benchmark itself running one phase with a clean address space.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class TProcess {
public:
    TProcess() = default;
    ~TProcess(); // a process still running is killed and reaped
    TProcess(const TProcess &) = delete;
    TProcess &operator=(const TProcess &) = delete;

    // stderrPath empty: the child shares our standard error. False with error set.
    bool Start(const std::string &program, const std::vector<std::string> &args,
               const std::string &stderrPath, std::string &error);
    // The next line of its output without the line end; nullopt on timeout or end of output.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Everything it writes until it closes its output; false when the timeout came first.
    bool ReadAll(std::string &out, std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL after grace. The exit code, or -1 when it did not exit by itself.
    int Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    // Waits for the end; the exit code, or -1 when a signal ended it.
    int Wait();
    pid_t Pid() const { return pid_; }

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    std::string buffered_;
};

// The path of the running executable.
std::string SelfPath();
