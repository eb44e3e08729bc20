// SPDX-License-Identifier: MIT
#include "WinBench.h"

#include "Host.h"
#include "WriteItems.h"
#include "Workload.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace winbench {
namespace {

using Clock = std::chrono::steady_clock;

// A job whose drive receives nothing for this long has stopped: a sector of the write job is a
// thousand items, and even a slow program sends one every few milliseconds once it has started.
constexpr int kStallSeconds = 30;

// Goes to stderr, so stdout holds nothing but the results.
void Progress(const std::string &text)
{
    std::fprintf(stderr, "korvane-winbench: %s\n", text.c_str());
}

std::string ReadText(const std::string &path)
{
    std::string text;
    bench::ReadWholeFile(path, text);
    // Cuts the trailing line end, so an exit file holding "0" and a newline compares equal to "0"
    // in Stop().
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Only the first '=' splits a line, so "error=a=b" gives the key error the value "a=b". Lines
// without '=' are dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> KeyValues(const std::string &text)
{
    std::map<std::string, std::string> values;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        // When the last line has no newline this lands one past the end, which ends the loop.
        pos = end + 1;
    }
    return values;
}

// The simulated drive on a fresh image, reached through the COM port, for one job.
class TDrive {
public:
    // Starts the drive through the launcher and waits until its port file is there. It reports
    // failure in error instead of throwing, so the caller has to check that before using the
    // drive.
    TDrive(const TOptions &options, const std::string &dir) : dir_(dir), win_(WindowsPath(dir))
    {
        // Files of an earlier run have to go first: an old port file would end the wait below at
        // once, and an old exit file would look like a drive that has already ended.
        for (const char *file : {"pid", "port", "exit", "rx.log", "stdout.txt", "stderr.txt"})
            RemoveFile(win_ + "\\" + file);
        const std::string link = options.portsDir + "/COM" + std::to_string(options.com);
        // The rx log grows with every item the drive receives: the benchmark's sign of progress.
        if (!StartUnix("/bin/sh", {options.launcher, dir, link, options.simdrive, "--image", dir + "/disk.img",
                                   "--geometry", bench::GeometryArg(), "--create", std::to_string(bench::kImageSeed),
                                   "--turnaround-log", dir + "/turnaround.log", "--rx-log", dir + "/rx.log"})) {
            error = "cannot start /bin/sh " + options.launcher;
            return;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (FileSize(win_ + "\\port") < 0) {
            // An exit file before a port file means the drive ended without coming up, so there is
            // no point in waiting out the 15 s.
            if (FileSize(win_ + "\\exit") >= 0 || Clock::now() > deadline) {
                error = "korvane-simdrive printed no pty path: " + ReadText(win_ + "\\stderr.txt");
                return;
            }
            SleepMs(10);
        }
        // Stop() takes an empty pid_ to mean that there is nothing to end.
        pid_ = ReadText(win_ + "\\pid");
    }
    // Covers the paths on which RunJob() returns before its own Stop(); after that one, pid_ is
    // empty and this does nothing.
    ~TDrive() { Stop(); }

    // Size of the rx log in bytes, or -1 while there is none.
    std::int64_t Received() const { return FileSize(win_ + "\\rx.log"); }

    // SIGTERM, then SIGKILL; empty when the drive ended cleanly.
    std::string Stop()
    {
        if (pid_.empty())
            return {};
        const std::string exitFile = win_ + "\\exit";
        // Each signal is followed by up to 5 s of waiting for the exit file, and -KILL is reached
        // only when -TERM brought none. Stop() therefore takes about 10 s at most.
        for (const char *signal : {"-TERM", "-KILL"}) {
            // A drive that has already ended gets no signal, as its pid may belong to another
            // process by now.
            if (FileSize(exitFile) < 0)
                StartUnix("/bin/kill", {signal, pid_});
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (FileSize(exitFile) < 0 && Clock::now() < deadline)
                SleepMs(10);
            if (FileSize(exitFile) >= 0)
                break;
        }
        pid_.clear();
        const std::string code = ReadText(exitFile);
        // Only exit code 0 gives the empty string; any other code, or none at all, becomes a
        // message with the drive's stderr.
        return code == "0" ? std::string() : "korvane-simdrive ended with " + (code.empty() ? "no exit code" : code)
                                                 + ": " + ReadText(win_ + "\\stderr.txt");
    }

    std::string error;

private:
    // The same folder twice: dir_ is its Linux path and win_ its Windows path for the file
    // functions.
    std::string dir_, win_, pid_;
};

// Runs one program against a drive of its own, then checks the outcome. The checks after the run
// go ahead only while run.error is empty, so the first cause found is the one reported and their
// order matters.
TJobRun RunJob(const TOptions &options, const std::string &name, const std::string &program, int sectors)
{
    Progress(name + ", " + std::to_string(sectors) + " sectors");
    TJobRun run;
    run.sectors = sectors;
    // The number expected, not measured: the reference's own count is compared with it below.
    run.prompts = TWriteItems::Count(sectors);
    const std::string dir = options.workdir + "/" + name;
    const std::string win = WindowsPath(dir);
    if (!MakeDir(win)) {
        run.error = "cannot create " + win;
        return run;
    }
    const std::string source = bench::SourceBytes(sectors);
    const std::string sourcePath = win + "\\source.bin";
    if (!bench::WriteWholeFile(sourcePath, source)) {
        run.error = "cannot write " + sourcePath;
        return run;
    }

    TDrive drive(options, dir);
    if (!drive.error.empty()) {
        run.error = drive.error;
        return run;
    }
    TChild child;
    const std::string port = "COM" + std::to_string(options.com);
    if (!child.Start(OwnDir() + "\\" + program,
                     {"--port", port, "--sectors", std::to_string(sectors), "--source", sourcePath},
                     win + "\\out.txt", win + "\\err.txt", run.error))
        return run;
    // Equals what Received() gives for a missing log, so a log that never appears counts as no
    // progress from the start.
    std::int64_t received = -1;
    auto lastProgress = Clock::now();
    // The 200 ms wait also sets how often the rx log is looked at. A growing log resets the stall
    // clock, so a slow job may take as long as it likes.
    while (!child.Wait(200)) {
        if (const std::int64_t now = drive.Received(); now != received) {
            received = now;
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress > std::chrono::seconds(kStallSeconds)) {
            child.Kill();
            run.error = "the drive received nothing for " + std::to_string(kStallSeconds) + " s";
            break;
        }
    }
    // The drive has to end before its files are read: it buffers the turnaround log and writes the
    // rest out only when it closes the file.
    const std::string stopped = drive.Stop();

    auto values = KeyValues(ReadText(win + "\\out.txt"));
    // Comes before the exit code, because the program's own words say more: the reference prints
    // error=... and then exits with 1.
    if (run.error.empty() && values.count("error"))
        run.error = values["error"];
    if (run.error.empty() && child.ExitCode() != 0)
        run.error = program + " ended with exit code " + std::to_string(child.ExitCode()) + ": "
                    + ReadText(win + "\\err.txt");
    // Applies only to a program that reports a box; the reference prints none.
    if (run.error.empty() && values.count("box") && values["box"] != "Good write")
        run.error = "the job ended with the box \"" + values["box"] + "\"";
    if (run.error.empty() && values.count("prompts") && values["prompts"] != std::to_string(run.prompts))
        run.error = "the reference answered " + values["prompts"] + " prompts, not " + std::to_string(run.prompts);
    if (run.error.empty() && !values.count("seconds"))
        run.error = program + " gave no time";
    // An unclean end of the drive counts only when the program itself gave no cause for failure.
    if (run.error.empty())
        run.error = stopped;
    // With no "seconds" the lookup adds an empty string and the result is 0; run.error is already
    // set in that case.
    run.seconds = std::strtod(values["seconds"].c_str(), nullptr);
    // A fast job that moved the wrong bytes is a failed one.
    if (run.error.empty())
        run.error = bench::CheckImage(win + "\\disk.img", source, bench::RangeOf(sectors));
    if (run.error.empty() && !bench::ReadTurnaround(win + "\\turnaround.log", run.turnaround))
        run.error = "cannot read " + win + "\\turnaround.log";
    return run;
}

} // namespace

// Runs the three jobs one after another, as they share one COM port. The reference runs on both
// sides of the program, so a machine that gets slower or faster meanwhile affects both figures.
// Returns 2 when a setting is missing, else what PrintResults() returns.
int RunWinBench(const TOptions &options)
{
    if (options.workdir.empty() || options.simdrive.empty() || options.launcher.empty() || options.portsDir.empty()) {
        Progress("needs --workdir and KORVANE_SIMDRIVE, KORVANE_WINE_LAUNCHER and KORVANE_WINE_PORTS_DIR "
                 "(scripts/bench.sh --windows sets them)");
        return 2;
    }
    // An explicit count wins over the run's kind; without one, a quick run writes 1 sector and a
    // full run 4.
    const int sectors = options.sectors > 0 ? options.sectors : options.quick ? 1 : 4;
    TResults results;
    results.quick = options.quick;
    results.com = options.com;
    const auto started = Clock::now();
    results.referenceBefore = RunJob(options, "reference-write-before", "korvane-winbench-ref.exe", sectors);
    results.program = RunJob(options, "program-write", "korvane-winbench-window.exe", sectors);
    results.referenceAfter = RunJob(options, "reference-write-after", "korvane-winbench-ref.exe", sectors);
    results.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return PrintResults(results);
}

// Prints the table and returns the exit code: 0 when the target holds or the run was quick, 1 when
// it is missed, 2 when a job failed.
int PrintResults(const TResults &r)
{
    std::printf("\nWindows write job under Wine, against the simulated drive on COM%d (%s run, %.0f s)\n\n", r.com,
                r.quick ? "quick" : "full", r.seconds);
    std::printf("%-26s %8s %8s %9s %10s  %s\n", "", "sectors", "prompts", "seconds", "ms/prompt",
                "drive's wait median / p99 ms");
    const auto row = [](const char *what, const TJobRun &run) {
        if (!run.error.empty()) {
            std::printf("%-26s %8d %8zu  FAILED: %s\n", what, run.sectors, run.prompts, run.error.c_str());
            return;
        }
        // The turnaround figures are in microseconds, so 1500 is printed as 1.500 ms.
        std::printf("%-26s %8d %8zu %9.2f %10.3f  %.3f / %.3f\n", what, run.sectors, run.prompts, run.seconds,
                    run.MsPerPrompt(), run.turnaround.medianUs / 1e3, run.turnaround.p99Us / 1e3);
    };
    row("reference (bare Win32)", r.referenceBefore);
    row("program (Korvane window)", r.program);
    row("reference again", r.referenceAfter);
    // One failed job spoils the comparison, since the ratio needs all three.
    if (!r.referenceBefore.error.empty() || !r.program.error.empty() || !r.referenceAfter.error.empty()) {
        std::printf("\nprogram / reference: no figure, a job failed\n");
        return 2;
    }
    // Adds up time and prompts of both reference runs before dividing: 10 s and 14 s at 4000
    // prompts each count as 24 s for 8000 prompts, or 3 ms a prompt.
    TJobRun reference = r.referenceBefore;
    reference.seconds += r.referenceAfter.seconds;
    reference.prompts += r.referenceAfter.prompts;
    // 0 stands for a reference without a usable time and avoids dividing by zero.
    const double ratio = reference.MsPerPrompt() > 0 ? r.program.MsPerPrompt() / reference.MsPerPrompt() : 0;
    std::printf("\nprogram / reference (both runs): %.3f / %.3f ms a prompt = %.2fx", r.program.MsPerPrompt(),
                reference.MsPerPrompt(), ratio);
    if (r.quick) {
        std::printf(" (quick run: no verdict)\n");
        return 0;
    }
    // The lower bound keeps that 0 from passing as a ratio below the target.
    const bool holds = ratio > 0 && ratio <= kTargetRatio;
    std::printf("; target at most %.1fx: %s\n", kTargetRatio, holds ? "holds" : "MISSED");
    return holds ? 0 : 1;
}

} // namespace winbench
