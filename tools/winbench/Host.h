// SPDX-License-Identifier: MIT
// What the benchmark needs of the machine it runs on under Wine: the Linux side (the
// simulated drive and its launcher are Linux programs, its files Linux paths) and child
// programs of its own whose output lands in files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winbench {

// The Windows name of a Linux path: Wine's Z: drive is the Linux root.
std::string WindowsPath(const std::string &unixPath);

// Starts a Linux program, named by its Linux path, and does not wait for it; false when it
// cannot be started.
bool StartUnix(const std::string &program, const std::vector<std::string> &args);

// Files and folders by their Windows paths.
std::int64_t FileSize(const std::string &path); // -1 when there is none
bool MakeDir(const std::string &path);          // true when it is there afterwards
void RemoveFile(const std::string &path);       // no-op when there is none
// The folder this program was started from.
std::string OwnDir();
void SleepMs(int ms);

// A Windows program started with its standard output and error going to files.
class TChild {
public:
    TChild();
    ~TChild(); // ends a child still running
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    // False with error set when it cannot be started.
    bool Start(const std::string &program, const std::vector<std::string> &args, const std::string &outPath,
               const std::string &errPath, std::string &error);
    // True once it has ended (waiting at most ms).
    bool Wait(int ms);
    // Ends it; no-op when it has ended.
    void Kill();
    // Its exit code once it has ended.
    int ExitCode() const;

private:
    struct Handles;
    std::unique_ptr<Handles> h_;
};

} // namespace winbench
