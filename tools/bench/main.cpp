// SPDX-License-Identifier: MIT
// korvane-bench: how fast, how lean and how steady the program is against the
// simulated drive, next to a bare client doing the same jobs. Not a test: it
// prints a table of figures and targets. Without --phase it runs everything;
// with --phase it is one of its own child processes running one part.
#include "BenchRun.h"
#include "WindowPhases.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Turns the command line into one of two runs. A single pass fills two option sets, one for the
// whole benchmark and one for a child phase, and a non-empty phase name then decides which set is
// used. Both kinds of option go through the same chain in any order, so the set that is not chosen
// is filled without effect. A bad option ends the program before either run starts.
constexpr char kUsage[] =
    "usage: korvane-bench [--quick] [--latency-only | --resume-only | --damage-only | --pairs-only]\n"
    "                     [--spread | --kernel-workers]\n"
    "                     [--simdrive PATH]\n"
    "                     [--workdir DIR]\n"
    "  --quick          a short smoke run with small sizes: figures only, it judges nothing\n"
    "  --latency-only   only the write job at a USB adapter's latency (16 and 1 ms), beside the\n"
    "                   program's own time beyond the bare loop\n"
    "  --resume-only    only a 32-sector read resumed over a map of a million blocks, and over a\n"
    "                   fresh map\n"
    "  --damage-only    only the reads over the three damage patterns, skipping ahead and plain\n"
    "                   (judged unless --quick; a failed read takes 2 s, so minutes)\n"
    "  --pairs-only     only the read and write throughput rows, reference and program in turns\n"
    "                   (judged unless --quick)\n"
    "  --spread         let the scheduler place the processes (default: all on one CPU, steadier)\n"
    "  --kernel-workers keep the kernel's unbound workers, which carry the pty's data, on that CPU\n"
    "                   too for the run (root; the old mask is put back): the steadiest figures\n"
    "  --simdrive PATH  the simulated drive (default: $KORVANE_SIMDRIVE, else the one built with this)\n"
    "  --workdir DIR    keep the runs' files (images, track files, turnaround logs) in DIR\n"
    "Prints a table; exit code 0 when every target holds, 1 when one is missed, 2 when a run failed\n"
    "(--quick, --latency-only and --resume-only judge nothing: 0, or 2 when a run failed).\n";

// Splits at commas: "1000,50000" gives 1000 and 50000. Empty text gives no numbers, a trailing
// comma adds none, and an empty item between two commas counts as 0.
std::vector<int> NumberList(std::string_view text)
{
    std::vector<int> numbers;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // The copy gives atoi the terminating NUL that a piece of a string_view lacks. Without a
        // comma, substr takes all that is left.
        numbers.push_back(std::atoi(std::string(text.substr(0, comma)).c_str()));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return numbers;
}

} // namespace

int main(int argc, char **argv)
{
    bench::TBenchOptions options;
    bench::TPhaseArgs phase;
    const char *fromEnv = std::getenv("KORVANE_SIMDRIVE");
    // An empty variable counts as unset. The parse comes later, so --simdrive overrides both of
    // these.
    options.simdrive = fromEnv && *fromEnv ? fromEnv : KORVANE_SIMDRIVE_PATH;

    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        // Each option that takes a value tests this first, so one given last without its value
        // falls through to the error branch instead of reading past the arguments.
        const bool hasValue = i + 1 < argc;
        // Moves i on by reference, so the loop does not take the value for an option; it may run
        // only once per option. Whatever follows is taken, even text that begins with dashes.
        auto value = [&] { return std::string(argv[++i]); };
        if (name == "--quick") {
            options.quick = true;
        } else if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            // Leaves at once: options after this one are not looked at.
            return 0;
        } else if (name == "--simdrive" && hasValue) {
            options.simdrive = value();
        } else if (name == "--spread") {
            options.spread = true;
        } else if (name == "--latency-only") {
            options.latencyOnly = true;
        } else if (name == "--resume-only") {
            options.resumeOnly = true;
        } else if (name == "--damage-only") {
            options.damageOnly = true;
        } else if (name == "--pairs-only") {
            options.pairsOnly = true;
        } else if (name == "--kernel-workers") {
            options.kernelWorkers = true;
        } else if (name == "--workdir" && hasValue) {
            options.workdir = value();
        } else if (name == "--phase" && hasValue) { // the options below are the child's
            phase.phase = value();
        } else if (name == "--port" && hasValue) {
            phase.port = value();
        } else if (name == "--dir" && hasValue) {
            phase.dir = value();
        } else if (name == "--source" && hasValue) {
            phase.source = value();
        } else if (name == "--sectors" && hasValue) {
            // Text that is not a number becomes 0 here and in the other numeric options, without
            // an error.
            phase.sectors = std::atoi(argv[++i]);
        } else if (name == "--flood" && hasValue) {
            phase.floodBytes = std::atoll(argv[++i]);
        } else if (name == "--log-lines" && hasValue) {
            phase.logLines = NumberList(argv[++i]);
        } else if (name == "--calls" && hasValue) {
            // RunLog spreads these over ten turns with a whole number of at least one in each, so
            // 25 calls become 2 a turn, 20 in all, for each of its two paths.
            phase.calls = std::atoi(argv[++i]);
        } else if (name == "--latency-ms" && hasValue) {
            // Also stretches the job's watchdog in RunJob by 1100 ms for each ms: 16 gives 15 +
            // 17.6 = 32.6 s between its checks.
            phase.latencyMs = std::atoi(argv[++i]);
        } else if (name == "--rx-log" && hasValue) {
            phase.rxLog = value();
        } else if (name == "--busy-window") {
            phase.busyWindow = true;
        } else if (name == "--no-syncs") {
            phase.noSyncs = true;
        } else if (name == "--verify") {
            phase.verify = true;
        } else if (name == "--resume") {
            phase.resume = true;
        } else if (name == "--skip-same") {
            phase.skipSame = true;
        } else if (name == "--skip-after" && hasValue) {
            phase.skipAfter = std::atoi(argv[++i]);
        } else if (name == "--sectors-per-track" && hasValue) {
            phase.sectorsPerTrack = std::atoi(argv[++i]);
        } else if (name == "--sector-log" && hasValue) {
            phase.sectorLog = value();
        } else {
            // No branch has moved i by now, so argv[i] is still the option itself.
            std::fprintf(stderr, "korvane-bench: unknown option or missing value: %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    // Qt gets the arguments only in here, after the parse, so an option of Qt's own, such as
    // -platform, has already ended as unknown above.
    if (!phase.phase.empty())
        return bench::RunPhase(argc, argv, phase);
    return bench::RunBench(options);
}
