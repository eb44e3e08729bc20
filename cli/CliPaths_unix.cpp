// SPDX-License-Identifier: MIT
#include "cli/CliPaths.h"

std::vector<std::string> CommandLineWords(int argc, char **argv)
{
    // With argc 0 both ends are argv + 0 and the list is empty; starting at argv + 1 would put the
    // start past the end.
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

std::filesystem::path ArgumentPath(const std::string &word)
{
    return word;
}

std::string ShownPath(const std::filesystem::path &path)
{
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}
