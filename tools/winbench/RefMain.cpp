// SPDX-License-Identifier: MIT
// korvane-winbench-ref: the write job as a bare Win32 client (TRefPort), the reference the
// Windows program is measured against. Prints "key=value" lines: seconds from its "/2" to the
// last answer, the prompts answered meanwhile, the bytes on the line; or error=... and exit 1.
// Usage: korvane-winbench-ref --port COM5 --sectors N --source FILE
#include "RefPort.h"
#include "WriteItems.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

int Error(const std::string &what)
{
    std::printf("error=%s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string port, sourcePath;
    int sectors = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--port")
            port = argv[i + 1];
        else if (name == "--sectors")
            sectors = std::atoi(argv[i + 1]);
        else if (name == "--source")
            sourcePath = argv[i + 1];
        else
            return Error("unknown option " + std::string(name));
    }
    if (port.empty() || sectors <= 0 || sourcePath.empty())
        return Error("usage: korvane-winbench-ref --port COM5 --sectors N --source FILE");
    std::string source;
    if (!bench::ReadWholeFile(sourcePath, source) || source.size() != std::size_t(sectors) * 512)
        return Error("cannot read " + std::to_string(sectors) + " sectors from " + sourcePath);

    try {
        winbench::TRefPort drive(port);
        winbench::TWriteItems items(bench::RangeOf(sectors), source);
        // Ctrl-Z first, untimed, as the window's "Enter T"; the job runs from its "/2" on.
        bool entered = false, started = false;
        Clock::time_point start {}, end {};
        std::uint64_t bytesAtStart = 0;
        std::size_t prompts = 0;
        drive.Converse([&]() -> std::string_view {
            if (!entered) {
                entered = true;
                return "\x1A";
            }
            const auto now = Clock::now();
            if (!started) {
                started = true;
                start = now;
                bytesAtStart = drive.LineBytes();
            } else {
                ++prompts;
            }
            const std::string_view item = items.Next();
            if (item.empty())
                end = now;
            return item;
        });
        std::printf("seconds=%.9g\nprompts=%zu\nline_bytes=%llu\n", std::chrono::duration<double>(end - start).count(),
                    prompts, static_cast<unsigned long long>(drive.LineBytes() - bytesAtStart));
    } catch (const std::exception &e) {
        return Error(e.what());
    }
    return 0;
}
