// SPDX-License-Identifier: MIT
#pragma once
// The command line's words and the paths among them as the system spells them: on Linux the
// bytes given, whatever their encoding, so that a folder whose name is not UTF-8 is found and
// named as it is; on Windows the command line's own characters (CliPaths_unix.cpp,
// CliPaths_win.cpp).

#include <filesystem>
#include <string>
#include <vector>

// The words after the program's name. Needs the QCoreApplication made.
std::vector<std::string> CommandLineWords(int argc, char **argv);
// A word of them as a path.
std::filesystem::path ArgumentPath(const std::string &word);
// A path for a message or a question, absolute, in the system's separators.
std::string ShownPath(const std::filesystem::path &path);
