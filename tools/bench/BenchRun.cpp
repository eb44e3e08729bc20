// SPDX-License-Identifier: MIT
#include "BenchRun.h"
#include "CommitCost.h"
#include "DamagePatterns.h"
#include "KernelWorkers.h"

#include "Process.h"
#include "ReferenceJobs.h"
#include "ResumeFiles.h"
#include "SectorTimeline.h"
#include "Results.h"
#include "Usage.h"
#include "Workload.h"

#include <chrono>
#include <sched.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TPlan {
    int readBase = 0, writeBase = 0; // program jobs at 1, 4 and 16 times these
    std::int64_t floodBytes = 0;
    std::vector<int> logLines;
    int logCalls = 0;
    int latencySectors = 0; // write jobs at each adapter latency: a sector is a thousand answers held
    int windowSectors = 0;  // the write job with the window idle and with it busy
    int commits = 0;        // map commits timed each way, with their syncs and without
    // Reads over each damage pattern (DamagePatterns.h), each read of a damaged sector failing this late.
    int failedReadMs = 0;
    // A write at 1 ms adapter latency whose source already matches the drive but for a few sectors.
    int matchSectors = 0, differing = 0;
    // A resume of a range of 32 sectors whose track file's map goes on with this many blocks.
    std::int64_t resumeBlocks = 0;
};

TPlan PlanOf(bool quick)
{
    if (quick)
        return {25, 2, 2'000'000, {1'000, 10'000, 100'000}, 300, 1, 32, 50, 50, 4, 1, 100'000};
    return {625, 125, 20'000'000, {10'000, 100'000, 1'000'000}, 2'000, 2, 200, 200, 2'000, 32, 3, 1'000'000};
}

void Progress(const std::string &text)
{
    std::fprintf(stderr, "korvane-bench: %s\n", text.c_str());
}

// What a program job's time runs to: its final box, or the drive's receipt of the job's last
// "w" with the window left idle or with its GUI thread blocked 2 s in every 3 s. A blocked GUI
// thread shows the box late, so the box cannot time that job.
enum class TJobEnd { Box, DriveIdleWindow, DriveBusyWindow };

class TBench {
public:
    TBench(const TBenchOptions &options, std::string dir) : options_(options), dir_(std::move(dir)) {}

    // latencyMs: how long the drive holds each answer, as a USB adapter's timer does; without
    // syncs, the read job's map commits leave out their waits for the disk.
    // turn: which of the throughput rows' pairs the job is of, 0 none (it names the job's folder).
    TJobRun ProgramJob(bool write, int sectors, int latencyMs = 0, TJobEnd end = TJobEnd::Box, bool syncs = true,
                       int turn = 0);
    TJobRun ReferenceJob(bool write, int sectors, int turn = 0);
    TIdleRun Idle(std::int64_t bytes);
    TCommitCost Commits(int commits);
    // A read over the pattern, with skip-ahead after skipAfter bad sectors in a row (0: a plain
    // pass); score is what its log says it held and when.
    TJobRun DamagedRead(const TPlan &plan, const TDamagePattern &pattern, int skipAfter, TDamageScore &score);
    // The mostly matching write at 1 ms latency, with Write Options as given.
    TJobRun MatchingWrite(const TPlan &plan, bool verify, bool skipSame);
    // A read of kResumeSectors that resumes a track file whose map goes on with mapBlocks blocks.
    TJobRun Resume(std::int64_t mapBlocks);
    std::vector<TLogPoint> Log(const TPlan &plan, std::string &error);

private:
    std::string RunDir(const std::string &name);
    // Starts the drive on a fresh image (or none), logging its turnaround in the run's directory.
    bool StartDrive(TProcess &drive, const std::string &runDir, bool image, const std::vector<std::string> &extra,
                    std::string &port, std::string &error, int sectorsPerTrack = kSectorsPerTrack);
    // This executable with --phase; its "key=value" lines.
    std::map<std::string, std::string> RunChild(const std::vector<std::string> &args,
                                                std::chrono::seconds timeout, std::string &error);
    // Stops the drive, checks the bytes the job moved, reads the turnaround.
    void Finish(TProcess &drive, const std::string &runDir, bool write, const std::string &source, TJobRun &run);

    const TBenchOptions &options_;
    std::string dir_;
};

std::string TBench::RunDir(const std::string &name)
{
    const std::string path = dir_ + "/" + name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

bool TBench::StartDrive(TProcess &drive, const std::string &runDir, bool image,
                        const std::vector<std::string> &extra, std::string &port, std::string &error,
                        int sectorsPerTrack)
{
    std::vector<std::string> args {"--turnaround-log", runDir + "/turnaround.log"};
    if (image)
        args.insert(args.end(), {"--image", runDir + "/disk.img", "--geometry", GeometryArg(sectorsPerTrack), "--create",
                                 std::to_string(kImageSeed)});
    args.insert(args.end(), extra.begin(), extra.end());
    if (!drive.Start(options_.simdrive, args, runDir + "/drive.err", error))
        return false;
    const auto line = drive.ReadLine(30s);
    if (!line || line->empty()) {
        error = "korvane-simdrive printed no pty path (see " + runDir + "/drive.err)";
        return false;
    }
    port = *line;
    return true;
}

std::map<std::string, std::string> TBench::RunChild(const std::vector<std::string> &args,
                                                    std::chrono::seconds timeout, std::string &error)
{
    std::map<std::string, std::string> values;
    TProcess child;
    std::vector<std::string> all {"--phase"};
    all.insert(all.end(), args.begin(), args.end());
    if (!child.Start(SelfPath(), all, {}, error))
        return values;
    std::string out;
    const bool ended = child.ReadAll(out, timeout);
    const int code = ended ? child.Wait() : child.Stop(1s);
    for (std::size_t pos = 0; pos < out.size();) {
        std::size_t end = out.find('\n', pos);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(pos, end - pos);
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    if (!ended)
        error = "timed out after " + std::to_string(timeout.count()) + " s (the phase was stopped)";
    else if (values.count("error"))
        error = values["error"];
    else if (code != 0)
        error = code < 0 || code > 128 ? "the phase died (exit status " + std::to_string(code) + ")"
                                       : "the phase ended with exit code " + std::to_string(code);
    return values;
}

void TBench::Finish(TProcess &drive, const std::string &runDir, bool write, const std::string &source, TJobRun &run)
{
    if (drive.Stop() != 0 && run.error.empty())
        run.error = "korvane-simdrive did not stop cleanly (see " + runDir + "/drive.err)";
    if (!run.error.empty())
        return;
    const TJobRange range = RangeOf(run.sectors);
    run.error = write ? CheckImage(runDir + "/disk.img", source, range)
                      : CheckTrackFiles(runDir, runDir + "/disk.img", range);
    if (run.error.empty() && !ReadTurnaround(runDir + "/turnaround.log", run.turnaround))
        run.error = "cannot read the turnaround log";
}

double Number(const std::map<std::string, std::string> &values, const char *key)
{
    const auto it = values.find(key);
    return it == values.end() ? 0 : std::strtod(it->second.c_str(), nullptr);
}

TJobRun TBench::ProgramJob(bool write, int sectors, int latencyMs, TJobEnd end, bool syncs, int turn)
{
    const char *kind = write ? "write" : "read";
    const std::string latency = latencyMs > 0 ? std::to_string(latencyMs) + " ms latency" : std::string();
    TJobRun run;
    run.window = end == TJobEnd::DriveIdleWindow ? "idle" : end == TJobEnd::DriveBusyWindow ? "busy" : "";
    run.noSyncs = !syncs;
    Progress(std::string("program ") + kind + " job, " + std::to_string(sectors) + " sectors"
             + (latency.empty() ? "" : ", " + latency) + (run.window.empty() ? "" : ", " + run.window + " window")
             + (syncs ? "" : ", map commits without syncs")
             + (turn > 0 ? ", turn " + std::to_string(turn) : ""));
    run.sectors = sectors;
    run.latencyMs = latencyMs;
    run.probeNs = CpuProbeNs();
    const std::string runDir = RunDir(std::string("program-") + kind + "-" + std::to_string(sectors)
                                      + (latencyMs > 0 ? "-latency-" + std::to_string(latencyMs) : "")
                                      + (run.window.empty() ? "" : "-" + run.window + "-window")
                                      + (syncs ? "" : "-no-syncs")
                                      + (turn > 0 ? "-turn-" + std::to_string(turn) : ""));
    const std::string source = write ? SourceBytes(sectors) : std::string();
    const std::string sourcePath = runDir + "/source.bin";
    if (write && !WriteWholeFile(sourcePath, source)) {
        run.error = "cannot write " + sourcePath;
        return run;
    }
    TProcess drive;
    std::string port;
    std::vector<std::string> held;
    if (latencyMs > 0)
        held = {"--latency-ms", std::to_string(latencyMs)};
    const std::string rxLog = runDir + "/received.log";
    std::vector<std::string> driveArgs = held;
    if (end != TJobEnd::Box)
        driveArgs.insert(driveArgs.end(), {"--rx-log", rxLog});
    if (!StartDrive(drive, runDir, true, driveArgs, port, run.error))
        return run;
    // Only a safety net: the phase ends itself when its job stops moving.
    const auto timeout = std::chrono::seconds(600 + sectors * (write ? 1 + 2 * latencyMs : 0));
    std::vector<std::string> args {kind, "--port", port, "--sectors", std::to_string(sectors), "--dir", runDir,
                                   "--source", sourcePath};
    args.insert(args.end(), held.begin(), held.end());
    if (end != TJobEnd::Box)
        args.insert(args.end(), {"--rx-log", rxLog});
    if (end == TJobEnd::DriveBusyWindow)
        args.push_back("--busy-window");
    if (!syncs)
        args.push_back("--no-syncs");
    const auto values = RunChild(args, timeout, run.error);
    const std::string expected = write ? "Good write" : "Good read";
    if (run.error.empty() && values.count("box") && values.at("box") != expected)
        run.error = "the job ended with the box \"" + values.at("box") + "\"";
    run.seconds = Number(values, "seconds");
    if (end != TJobEnd::Box) {
        run.boxSeconds = run.seconds;
        run.seconds = Number(values, "drive_end_seconds");
        run.jobBytes = std::int64_t(Number(values, "job_bytes"));
        run.blockedSeconds = Number(values, "blocked_seconds");
        run.blockedBytes = std::int64_t(Number(values, "blocked_bytes"));
    }
    run.cpuSeconds = Number(values, "cpu_seconds");
    run.rssStart = std::int64_t(Number(values, "rss_start"));
    run.rssPeak = std::int64_t(Number(values, "rss_peak"));
    if (run.error.empty() && Number(values, "peak_reset") == 0)
        Progress("the kernel would not reset the peak resident set: the peak counts from start-up");
    Finish(drive, runDir, write, source, run);
    return run;
}

TJobRun TBench::DamagedRead(const TPlan &plan, const TDamagePattern &pattern, int skipAfter, TDamageScore &score)
{
    const TJobRange range = RangeOf(kDamageSectors, kDamageSectorsPerTrack);
    const int damaged = int(pattern.damaged.size());
    Progress("program read job, " + std::to_string(range.sectors) + " sectors, " + pattern.name + ": "
             + std::to_string(damaged) + " failing after " + std::to_string(plan.failedReadMs) + " ms, "
             + (skipAfter > 0 ? "skipping ahead after " + std::to_string(skipAfter) : std::string("a plain pass")));
    TJobRun run;
    run.sectors = range.sectors;
    run.skipAfter = skipAfter;
    run.probeNs = CpuProbeNs();
    std::string name = pattern.name;
    for (char &c : name)
        c = c == ' ' ? '-' : c;
    const std::string runDir = RunDir("program-read-damaged-" + name + "-skip-" + std::to_string(skipAfter));
    std::vector<std::string> driveArgs {"--weak-delay-ms", std::to_string(plan.failedReadMs)};
    for (const int k : pattern.damaged) {
        int track = 0, sector = 0;
        range.At(k, track, sector);
        driveArgs.insert(driveArgs.end(), {"--weak-sector", std::to_string(track) + "," + std::to_string(kHead) + ","
                                                                + std::to_string(sector)});
    }
    TProcess drive;
    std::string port;
    if (!StartDrive(drive, runDir, true, driveArgs, port, run.error, kDamageSectorsPerTrack))
        return run;
    // Only a safety net, well beyond what the job may take: every damaged sector read a few times
    // over at its full delay, on a machine busy with other work. The phase ends itself sooner
    // when its job stops moving.
    const auto timeout = std::chrono::seconds(300 + 4 * damaged * (plan.failedReadMs + 999) / 1000);
    const std::string sectorLog = runDir + "/sectors.log";
    const auto values = RunChild({"read", "--port", port, "--sectors", std::to_string(range.sectors),
                                  "--sectors-per-track", std::to_string(kDamageSectorsPerTrack), "--dir", runDir,
                                  "--skip-after", std::to_string(skipAfter), "--sector-log", sectorLog},
                                 timeout, run.error);
    run.seconds = Number(values, "seconds");
    run.cpuSeconds = Number(values, "cpu_seconds");
    run.box = values.count("box") ? values.at("box") : std::string();
    if (drive.Stop() != 0 && run.error.empty())
        run.error = "korvane-simdrive did not stop cleanly (see " + runDir + "/drive.err)";
    std::vector<TSectorEvent> events;
    if (run.error.empty() && !ReadSectorEvents(sectorLog, events))
        run.error = "cannot read the job's sectors from " + sectorLog;
    if (run.error.empty()) {
        score = ScoreDamage(pattern, range, events);
        run.error = score.error;
        if (!run.error.empty() && !run.box.empty())
            run.error += "; the job ended with the box \"" + run.box + "\"";
    }
    if (run.error.empty())
        run.error = CheckTrackFiles(runDir, runDir + "/disk.img", range, pattern.damaged);
    return run;
}

TJobRun TBench::MatchingWrite(const TPlan &plan, bool verify, bool skipSame)
{
    constexpr int kLatencyMs = 1;
    const std::string options = std::string(verify ? "verify" : "") + (verify && skipSame ? ", " : "")
                                + (skipSame ? "skip-if-same" : "") + (verify || skipSame ? "" : "no options");
    Progress("program write job, " + std::to_string(plan.matchSectors) + " sectors, all but "
             + std::to_string(plan.differing) + " already on the drive, 1 ms latency, " + options);
    TJobRun run;
    run.sectors = plan.matchSectors;
    run.latencyMs = kLatencyMs;
    run.verify = verify;
    run.skipSame = skipSame;
    run.same = plan.matchSectors - plan.differing;
    run.probeNs = CpuProbeNs();
    const std::string runDir = RunDir(std::string("program-write-matching") + (verify ? "-verify" : "")
                                      + (skipSame ? "-skip-same" : ""));
    TProcess drive;
    std::string port;
    if (!StartDrive(drive, runDir, true, {"--latency-ms", std::to_string(kLatencyMs)}, port, run.error))
        return run;
    // The drive's own bytes, a few sectors spread over the range changed.
    const TJobRange range = RangeOf(plan.matchSectors);
    std::string source = RangeBytes(runDir + "/disk.img", range);
    if (source.size() != std::size_t(plan.matchSectors) * 512) {
        run.error = "cannot read the drive's image " + runDir + "/disk.img";
        drive.Stop();
        return run;
    }
    const std::string other = SourceBytes(plan.differing);
    for (int k = 0; k < plan.differing; ++k)
        source.replace(std::size_t(k * plan.matchSectors / plan.differing) * 512, 512, other, std::size_t(k) * 512, 512);
    const std::string sourcePath = runDir + "/source.bin";
    if (!WriteWholeFile(sourcePath, source)) {
        run.error = "cannot write " + sourcePath;
        drive.Stop();
        return run;
    }
    std::vector<std::string> args {"write", "--port", port, "--sectors", std::to_string(plan.matchSectors), "--dir",
                                   runDir, "--source", sourcePath, "--latency-ms", std::to_string(kLatencyMs)};
    if (verify)
        args.push_back("--verify");
    if (skipSame)
        args.push_back("--skip-same");
    const auto values = RunChild(args, std::chrono::seconds(600 + plan.matchSectors * 4), run.error);
    if (run.error.empty() && values.count("box") && values.at("box") != "Good write")
        run.error = "the job ended with the box \"" + values.at("box") + "\"";
    run.seconds = Number(values, "seconds");
    run.cpuSeconds = Number(values, "cpu_seconds");
    if (drive.Stop() != 0 && run.error.empty())
        run.error = "korvane-simdrive did not stop cleanly (see " + runDir + "/drive.err)";
    if (run.error.empty())
        run.error = CheckImage(runDir + "/disk.img", source, range);
    return run;
}

TJobRun TBench::Resume(std::int64_t mapBlocks)
{
    Progress("program read job, " + std::to_string(kResumeSectors) + " sectors, resuming a track file whose map "
             + (mapBlocks > 0 ? "goes on with " + std::to_string(mapBlocks) + " blocks" : std::string("is fresh")));
    TJobRun run;
    run.sectors = kResumeSectors;
    run.mapBlocks = mapBlocks;
    run.resumed = true;
    run.probeNs = CpuProbeNs();
    const std::string runDir = RunDir("program-resume-" + std::to_string(mapBlocks));
    const TJobRange range = RangeOf(kResumeSectors);
    run.error = WriteResumeFiles(runDir, range, mapBlocks);
    TProcess drive;
    std::string port;
    if (!run.error.empty() || !StartDrive(drive, runDir, true, {}, port, run.error))
        return run;
    const auto values = RunChild({"read", "--port", port, "--sectors", std::to_string(kResumeSectors), "--dir",
                                  runDir, "--resume"},
                                 600s, run.error);
    if (run.error.empty() && values.count("box") && values.at("box") != "Good read")
        run.error = "the job ended with the box \"" + values.at("box") + "\"";
    run.seconds = Number(values, "seconds");
    run.cpuSeconds = Number(values, "cpu_seconds");
    run.rssStart = std::int64_t(Number(values, "rss_start"));
    run.rssPeak = std::int64_t(Number(values, "rss_peak"));
    if (drive.Stop() != 0 && run.error.empty())
        run.error = "korvane-simdrive did not stop cleanly (see " + runDir + "/drive.err)";
    if (run.error.empty())
        run.error = CheckResumedTrack(runDir, runDir + "/disk.img", range);
    return run;
}

TJobRun TBench::ReferenceJob(bool write, int sectors, int turn)
{
    const char *kind = write ? "write" : "read";
    Progress(std::string("reference ") + kind + " job, " + std::to_string(sectors) + " sectors"
             + (turn > 0 ? ", turn " + std::to_string(turn) : ""));
    TJobRun run;
    run.sectors = sectors;
    run.probeNs = CpuProbeNs();
    const std::string runDir = RunDir(std::string("reference-") + kind + "-" + std::to_string(sectors)
                                      + (turn > 0 ? "-turn-" + std::to_string(turn) : ""));
    const std::string source = write ? SourceBytes(sectors) : std::string();
    TProcess drive;
    std::string port;
    if (!StartDrive(drive, runDir, true, {}, port, run.error))
        return run;
    try {
        const TJobRange range = RangeOf(sectors);
        const TRefTiming timing = write ? ReferenceWrite(port, range, source) : ReferenceRead(port, range, runDir);
        run.seconds = timing.seconds;
        run.cpuSeconds = timing.cpuSeconds;
        run.lineBytes = timing.lineBytes;
    } catch (const std::exception &e) {
        run.error = e.what();
    }
    Finish(drive, runDir, write, source, run);
    return run;
}

TIdleRun TBench::Idle(std::int64_t bytes)
{
    Progress("idle console receiving " + std::to_string(bytes) + " bytes");
    TIdleRun run;
    run.bytes = bytes;
    const std::string runDir = RunDir("program-idle");
    TProcess drive;
    std::string port;
    if (!StartDrive(drive, runDir, false, {"--flood", std::to_string(bytes)}, port, run.error))
        return run;
    const auto values = RunChild({"idle", "--port", port, "--dir", runDir, "--flood", std::to_string(bytes)},
                                 std::chrono::seconds(120 + bytes / 50'000), run.error);
    drive.Stop();
    run.seconds = Number(values, "seconds");
    run.rssStart = std::int64_t(Number(values, "rss_start"));
    run.rssPeak = std::int64_t(Number(values, "rss_peak"));
    run.rssEnd = std::int64_t(Number(values, "rss_end"));
    return run;
}

TCommitCost TBench::Commits(int commits)
{
    Progress("map commits, " + std::to_string(commits) + " with their syncs and " + std::to_string(commits)
             + " without");
    return MeasureCommits(RunDir("commit-cost"), commits);
}

std::vector<TLogPoint> TBench::Log(const TPlan &plan, std::string &error)
{
    Progress("log appends at " + std::to_string(plan.logLines.back()) + " lines and below");
    std::string sizes;
    for (const int lines : plan.logLines)
        sizes += (sizes.empty() ? "" : ",") + std::to_string(lines);
    const auto values = RunChild({"log", "--dir", RunDir("program-log"), "--log-lines", sizes, "--calls",
                                  std::to_string(plan.logCalls)},
                                 600s, error);
    std::vector<TLogPoint> points;
    for (const int lines : plan.logLines) {
        const std::string key = "log_" + std::to_string(lines);
        const std::string received = "received_" + std::to_string(lines);
        points.push_back({lines, Number(values, (key + "_call_median_us").c_str()),
                          Number(values, (key + "_total_mean_us").c_str()),
                          Number(values, (received + "_call_median_us").c_str()),
                          Number(values, (received + "_total_mean_us").c_str())});
    }
    return points;
}

// Everything this process starts inherits the mask. On a virtual machine a
// process woken on an idle CPU waits for the CPU to come out of halt, now
// fast, now 100 us slow, for seconds at a time; sharing one CPU makes every
// hand-over a plain switch, and the figures comparable run to run.
int PinToOneCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return -1;
    int cpu = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            cpu = c; // the last: the first tends to take the interrupts
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return cpu >= 0 && ::sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

} // namespace

int RunBench(const TBenchOptions &options)
{
    std::string dir = options.workdir;
    const bool temporary = dir.empty();
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("korvane-bench: mkdtemp");
            return 2;
        }
        dir = pattern;
    } else {
        fs::create_directories(dir);
    }
    if (!fs::exists(options.simdrive)) {
        std::fprintf(stderr, "korvane-bench: no simulated drive at %s (use --simdrive)\n", options.simdrive.c_str());
        return 2;
    }

    TResults results;
    results.quick = options.quick;
    const auto started = std::chrono::steady_clock::now();
    const TMachineCpu machineBefore = MachineCpu();
    const double ownBefore = OwnCpuSeconds();
    if (!options.spread) {
        results.cpu = PinToOneCpu();
        Progress(results.cpu >= 0 ? "drive, program and reference client share CPU " + std::to_string(results.cpu)
                                  : std::string("cannot pin to one CPU: the figures will vary more"));
    }
    TKernelWorkerPin workers;
    if (options.kernelWorkers) {
        std::string error;
        results.kernelWorkersPinned = workers.Pin(results.cpu, error);
        Progress(results.kernelWorkersPinned ? "the kernel's unbound workers are kept on that CPU for the run"
                                             : "kernel workers left where they are: " + error);
    }

    const TPlan plan = PlanOf(options.quick);
    TBench bench(options, dir);
    results.latencyOnly = options.latencyOnly;
    results.resumeOnly = options.resumeOnly;
    results.damageOnly = options.damageOnly;
    results.pairsOnly = options.pairsOnly;
    // The throughput rows in turns, the reference right before the program in each pair, so
    // that a pair's ratio compares two jobs the machine ran at nearly the same speed.
    auto pair = [&](bool write, int sectors, int turn) {
        TPair p;
        p.reference = bench.ReferenceJob(write, sectors, turn);
        p.program = bench.ProgramJob(write, sectors, 0, TJobEnd::Box, true, turn);
        return p;
    };
    auto damageRows = [&] {
        for (const TDamagePattern &pattern : DamagePatterns()) {
            TDamageRow row;
            row.pattern = pattern;
            row.failedReadMs = plan.failedReadMs;
            row.skip = bench.DamagedRead(plan, pattern, kDamagedSkipAfter, row.skipScore);
            row.plain = bench.DamagedRead(plan, pattern, 0, row.plainScore);
            results.damaged.push_back(row);
        }
    };
    const bool onlyOne = options.resumeOnly || options.latencyOnly || options.damageOnly || options.pairsOnly;
    if (options.damageOnly) {
        damageRows();
    } else if (options.pairsOnly) {
        for (int turn = 1; turn <= kThroughputPairs; ++turn)
            results.readPairs.push_back(pair(false, plan.readBase * 16, turn));
        for (int turn = 1; turn <= kThroughputPairs; ++turn)
            results.writePairs.push_back(pair(true, plan.writeBase * 4, turn));
        results.referenceRead = results.readPairs.front().reference;
        results.programRead = {results.readPairs.front().program};
        results.referenceWrite = results.writePairs.front().reference;
        results.programWrite = {results.writePairs.front().program};
    } else if (options.resumeOnly) {
        results.resumeFresh = bench.Resume(0);
        results.resumeHuge = bench.Resume(plan.resumeBlocks);
    } else if (options.latencyOnly) {
        // The program's own share, beside the latency rows, from the smallest write job.
        results.programWrite.push_back(bench.ProgramJob(true, plan.writeBase));
        results.referenceWrite = bench.ReferenceJob(true, plan.writeBase);
    } else {
        for (const int factor : {1, 4})
            results.programRead.push_back(bench.ProgramJob(false, plan.readBase * factor));
        // The first pair's program job is also the largest of the scaling row.
        results.readPairs.push_back(pair(false, plan.readBase * 16, 1));
        results.programRead.push_back(results.readPairs.back().program);
        results.referenceRead = results.readPairs.back().reference;
        // Right after the same job with its syncs, so that the machine is as near the same for both.
        results.readNoSyncs = bench.ProgramJob(false, plan.readBase * 16, 0, TJobEnd::Box, false);
        results.commit = bench.Commits(plan.commits);
        for (int turn = 2; turn <= kThroughputPairs; ++turn)
            results.readPairs.push_back(pair(false, plan.readBase * 16, turn));
        // Paired at the 4x write: a write job is a thousand prompts a sector, and that many again
        // for the reference would stretch the run when the machine has a slow spell.
        const TJobRun smallWrite = bench.ProgramJob(true, plan.writeBase);
        const TJobRun largeWrite = bench.ProgramJob(true, plan.writeBase * 16);
        for (int turn = 1; turn <= kThroughputPairs; ++turn)
            results.writePairs.push_back(pair(true, plan.writeBase * 4, turn));
        results.programWrite = {smallWrite, results.writePairs.front().program, largeWrite};
        results.referenceWrite = results.writePairs.front().reference;
        // One right after the other, timed alike: the machine is as near the same for both as a run allows.
        results.idleWindowWrite = bench.ProgramJob(true, plan.windowSectors, 0, TJobEnd::DriveIdleWindow);
        results.busyWindowWrite = bench.ProgramJob(true, plan.windowSectors, 0, TJobEnd::DriveBusyWindow);
        damageRows();
        results.matchingPlain = bench.MatchingWrite(plan, false, false);
        results.matchingSkip = bench.MatchingWrite(plan, false, true);
        results.matchingVerify = bench.MatchingWrite(plan, true, false);
        // One right after the other, as alike as a run allows.
        results.resumeFresh = bench.Resume(0);
        results.resumeHuge = bench.Resume(plan.resumeBlocks);
    }
    // Mostly waiting on the held answers: the CPU is nearly idle meanwhile.
    for (const int latencyMs : kLatenciesMs)
        if (!options.resumeOnly && !options.damageOnly && !options.pairsOnly)
            results.latencyWrite.push_back(bench.ProgramJob(true, plan.latencySectors, latencyMs));
    if (!onlyOne) {
        results.idle = bench.Idle(plan.floodBytes);
        results.log = bench.Log(plan, results.logError);
    }
    const TMachineCpu machineAfter = MachineCpu();
    results.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The kernel's own work for the pty counts as other work here; it is small beside a build or a test run.
    results.otherCpu = machineAfter.busy - machineBefore.busy - (OwnCpuSeconds() - ownBefore);
    results.stolenCpu = machineAfter.steal - machineBefore.steal;

    const int code = PrintResults(results);
    if (temporary)
        fs::remove_all(dir);
    else
        std::fprintf(stderr, "korvane-bench: the runs' files are in %s\n", dir.c_str());
    return code;
}

} // namespace bench
