// SPDX-License-Identifier: MIT
// korvane-winbench: the benchmark's Windows row, run under Wine by scripts/bench.sh --windows
// (tools/bench/README.md tells how to read it). Starts the simulated drive for each job through
// the launcher, runs korvane-winbench-ref and korvane-winbench-window next to it, checks the
// image and prints the table.
#include "WinBench.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr char kUsage[] =
    "usage: korvane-winbench --workdir DIR [--quick] [--sectors N]\n"
    "  --workdir DIR  Linux path: each job's disk image, source file, logs and output land there\n"
    "  --quick        one sector each, figures only: it judges nothing\n"
    "  --sectors N    sectors for each job (default 4, quick 1)\n"
    "Needs KORVANE_SIMDRIVE, KORVANE_WINE_LAUNCHER and KORVANE_WINE_PORTS_DIR (Linux paths) and\n"
    "KORVANE_WINE_COM_FIRST (the COM port, default 5), as tests/wine/run-test.sh sets them.\n"
    "Exit code 0 when the target holds, 1 when it is missed, 2 when a job failed (--quick: 0 or 2).\n";

std::string Env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace

int main(int argc, char **argv)
{
    winbench::TOptions options;
    options.simdrive = Env("KORVANE_SIMDRIVE");
    options.launcher = Env("KORVANE_WINE_LAUNCHER");
    options.portsDir = Env("KORVANE_WINE_PORTS_DIR");
    if (const int com = std::atoi(Env("KORVANE_WINE_COM_FIRST").c_str()); com > 0)
        options.com = com;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const bool hasValue = i + 1 < argc;
        if (name == "--quick") {
            options.quick = true;
        } else if (name == "--workdir" && hasValue) {
            options.workdir = argv[++i];
        } else if (name == "--sectors" && hasValue) {
            options.sectors = std::atoi(argv[++i]);
        } else if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "korvane-winbench: unknown option or missing value: %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    return winbench::RunWinBench(options);
}
