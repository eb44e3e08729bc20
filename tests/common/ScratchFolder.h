// SPDX-License-Identifier: MIT
#pragma once
// A folder of the running case's own in the temporary folder, removed with everything in it when
// the object goes: a test that writes files leaves nothing behind, also when it fails midway, and
// cases CTest runs side by side never share a file. Declared before what writes into it, so that
// it goes last.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TScratchFolder {
public:
    TScratchFolder()
    {
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? test->name() : "case";
        std::replace(name.begin(), name.end(), '/', '_'); // a parameterised case's name
        path_ = std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
    }
    ~TScratchFolder()
    {
        std::error_code ignored;
        if (!previous_.empty())
            std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TScratchFolder(const TScratchFolder &) = delete;
    TScratchFolder &operator=(const TScratchFolder &) = delete;

    const std::filesystem::path &Path() const { return path_; }
    std::string File(const std::string &name) const { return (path_ / name).string(); }
    // For code that writes where it runs: the working folder until the object goes.
    void Enter()
    {
        if (previous_.empty())
            previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }

private:
    std::filesystem::path path_, previous_;
};
