// SPDX-License-Identifier: MIT
#pragma once
// What the file-kind tests share: a folder of their own, and the readers they put an odd file to.

#include <filesystem>
#include <functional>
#include <string>

struct TFileKindFolder {
    TFileKindFolder();
    ~TFileKindFolder();
    std::filesystem::path path;
};

// The message a reader raises, or "(read)" when it read.
std::string RefusalOf(const std::function<void()> &read);
// The source file, the script, a track file's map and a track file: each refused as kind.
void ExpectEveryReaderRefuses(const TFileKindFolder &folder, const std::filesystem::path &odd, const std::string &kind);
