// SPDX-License-Identifier: MIT
#include "WorkDir.h"

#include "FuzzInput.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

// Gives the process a temporary directory to work in, and empties or removes it on request. The
// path stays empty until EnterOwnWorkDir succeeds, and until then EmptyWorkDir does nothing.
std::filesystem::path gWorkDir;

void RemoveWorkDir()
{
    // Failures land here instead of being thrown, as this runs while the process is ending.
    std::error_code ignored;
    std::filesystem::remove_all(gWorkDir, ignored);
}

} // namespace

void EnterOwnWorkDir(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (const std::string_view arg = argv[i]; arg.rfind("-jobs=", 0) == 0 && arg != "-jobs=0")
            return;
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
    // mkdtemp writes the final name over the X's in pattern, so the lines after it use the real
    // path.
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
        std::perror("korvane fuzz: work directory");
        std::abort();
    }
    gWorkDir = pattern;
    std::atexit(RemoveWorkDir);
    gFuzzFailCleanup = RemoveWorkDir;
    __sanitizer_set_death_callback(RemoveWorkDir);
}

void EmptyWorkDir()
{
    if (gWorkDir.empty())
        return;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(gWorkDir, error))
        std::filesystem::remove_all(entry.path(), error);
}
