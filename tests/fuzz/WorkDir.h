// SPDX-License-Identifier: MIT
#pragma once
// A read job's track files land in the working directory: a fuzz target that runs jobs moves
// into a directory of its own, removed when the process ends, a check fails or a sanitizer
// reports.

// Makes the directory and changes into it; aborts when it cannot. A process that only starts
// libFuzzer's workers (-jobs) runs no input and stays where it is, so that the workers' logs
// land where they were started.
void EnterOwnWorkDir(int argc, char **argv);
// Removes everything in it (what the last input's jobs left).
void EmptyWorkDir();
