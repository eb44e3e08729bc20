// SPDX-License-Identifier: MIT
#include "Results.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace bench {
namespace {

std::string Format(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The table's rows and what they say of their targets. A run that judges prints its figures
// with the target and whether it holds; one that does not (the quick run's sizes are too small
// for the targets) prints the figures and the rows' notes only, and a miss is no failure.
class TTable {
public:
    explicit TTable(bool judge) : judge_(judge) {}

    // "yes", "NO", or "FAILED: why" when there is no figure.
    std::string Of(bool ok, const std::string &error = {})
    {
        if (!error.empty()) {
            failed_ = true;
            return "FAILED: " + error;
        }
        missed_ = missed_ || !ok;
        return ok ? "yes" : "NO";
    }
    int Code() const { return failed_ ? 2 : judge_ && missed_ ? 1 : 0; }

    // A row with a verdict in holds has a target in target; one without has a note there.
    void Row(const std::string &what, const std::string &unit, const std::string &program,
             const std::string &reference, const std::string &ratio, const std::string &target,
             const std::string &holds) const
    {
        if (judge_) {
            std::printf("%-26s %-22s %15s %15s %8s  %-22s %s\n", what.c_str(), unit.c_str(), program.c_str(),
                        reference.c_str(), ratio.c_str(), target.c_str(), holds.c_str());
            return;
        }
        const std::string &note = holds.empty() ? target : holds.rfind("FAILED", 0) == 0 ? holds : kNone;
        std::printf("%-26s %-22s %15s %15s %8s  %s\n", what.c_str(), unit.c_str(), program.c_str(),
                    reference.c_str(), ratio.c_str(), note.c_str());
    }
    void Header() const
    {
        Row("", "", "program", "reference", "ratio", judge_ ? "target" : "note", judge_ ? "holds" : "");
    }

private:
    inline static const std::string kNone;
    bool judge_;
    bool failed_ = false, missed_ = false;
};

std::string FirstError(const std::vector<TJobRun> &runs, const TJobRun &extra = {})
{
    for (const TJobRun &run : runs)
        if (!run.error.empty())
            return run.error;
    return extra.error;
}

std::string Sizes(const std::vector<TJobRun> &runs)
{
    return Format("%d/%d/%d", runs[0].sectors, runs[1].sectors, runs[2].sectors);
}

// The program against the bare client, judged by pairs of jobs run one right after the other,
// the reference first: the median of the pairs' ratios, so that the machine's drift over the
// run lands on both sides of a pair alike, and one slow spell moves one pair only. A guard that
// the event loop costs the job little on the pty, not a goal: a real line is far slower.
void PairedRow(const char *kind, const std::vector<TPair> &pairs, double guard, TTable &table)
{
    std::string error;
    std::vector<std::pair<double, std::size_t>> ratios;
    double worstDrift = 1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const TPair &p = pairs[i];
        if (error.empty())
            error = !p.reference.error.empty() ? p.reference.error : p.program.error;
        ratios.emplace_back(p.Ratio(), i);
        const double drift = p.program.probeNs > 0 && p.reference.probeNs > 0 ? p.program.probeNs / p.reference.probeNs : 1;
        if (std::abs(std::log(drift)) > std::abs(std::log(worstDrift)))
            worstDrift = drift;
    }
    if (pairs.empty())
        error = "no pairs ran";
    std::sort(ratios.begin(), ratios.end());
    const TPair *median = pairs.empty() ? nullptr : &pairs[ratios[ratios.size() / 2].second];
    std::string each;
    for (const TPair &p : pairs)
        each += (each.empty() ? "" : "/") + Format("%.2f", p.Ratio());
    const bool steady = worstDrift > 0.8 && worstDrift < 1.25;
    table.Row(Format("%s %d sectors, pairs", kind, median ? median->program.sectors : 0),
        Format("sectors/s, %s", each.c_str()), median ? Format("%.1f", median->program.SectorsPerSecond()) : "-",
        median ? Format("%.1f", median->reference.SectorsPerSecond()) : "-",
        median ? Format("%.3f", median->Ratio()) : "-", Format(">= %.2f x ref (guard)", guard),
        table.Of(median && median->Ratio() >= guard, error)
            + (steady ? "" : Format(" (machine speed moved %.2fx in a pair)", worstDrift)));
}

void TurnaroundRow(const char *kind, const TJobRun &program, const TJobRun &reference, TTable &table)
{
    const TTurnaround &p = program.turnaround, &r = reference.turnaround;
    table.Row(Format("%s turnaround, %d", kind, program.sectors), "median / p99 us", Format("%.0f / %.0f", p.medianUs, p.p99Us),
        Format("%.0f / %.0f", r.medianUs, r.p99Us), "", "p99 < 1000 us",
        table.Of(p.count > 0 && p.p99Us < 1000.0, program.error));
}

// What the program costs beyond the bare loop, against what a real line takes for the same
// bytes at the fastest rate offered (8 data bits, a start and a stop bit: 10 bits a byte).
void LineShareRow(const char *kind, const TJobRun &program, const TJobRun &reference, const TTable &table)
{
    constexpr double kBaud = 256000;
    const double lineUs = reference.sectors > 0 ? double(reference.lineBytes) * 10 / kBaud * 1e6 / reference.sectors : 0;
    const double extraUs = program.UsPerSector() - reference.UsPerSector();
    const bool ok = program.error.empty() && reference.error.empty() && lineUs > 0;
    table.Row(Format("%s beyond the bare loop", kind), "% of 256000-baud line",
        ok ? Format("%.2f %%", 100 * extraUs / lineUs) : "-", ok ? Format("line %.0f us", lineUs) : "-", "",
        "(line: us per sector)", "");
}

void MemoryRow(const char *kind, const TJobRun &run, TTable &table)
{
    table.Row(Format("%s %d sectors", kind, run.sectors), "memory growth MiB", Format("%.2f", run.GrowthMiB()), "", "",
        "< 16 MiB", table.Of(run.GrowthMiB() < 16.0, run.error));
}

// How the cost of one sector moves from the smallest job to the largest: linear when it stays
// flat. Judged on the CPU time of the program's whole process, every thread of it (the job runs
// on the port's I/O thread, not the GUI thread), which waits on the line do not blur.
void ScalingRow(const char *kind, const std::vector<TJobRun> &runs, const TTable &table)
{
    const std::string error = FirstError(runs);
    const double wallRatio = runs[0].UsPerSector() > 0 ? runs[2].UsPerSector() / runs[0].UsPerSector() : 0;
    const double cpuRatio = runs[0].CpuUsPerSector() > 0 ? runs[2].CpuUsPerSector() / runs[0].CpuUsPerSector() : 0;
    table.Row(Format("%s time per sector", kind), "us at " + Sizes(runs),
        Format("%.0f/%.0f/%.0f", runs[0].UsPerSector(), runs[1].UsPerSector(), runs[2].UsPerSector()), "",
        Format("%.3f", wallRatio), "(line waits included)", "");
    table.Row(Format("%s CPU per sector", kind), "us at " + Sizes(runs),
        Format("%.0f/%.0f/%.0f", runs[0].CpuUsPerSector(), runs[1].CpuUsPerSector(), runs[2].CpuUsPerSector()),
        "", Format("%.3f", cpuRatio), "16x/1x <= 1.25",
        !error.empty() ? "FAILED: " + error : cpuRatio <= 1.25 ? "linear" : "GROWS");
}

// What a user sees of the adapter: the write job's time per sector with each answer held the
// way a USB adapter's latency timer holds it, beside the program's own time per sector beyond
// the bare loop.
void LatencyRow(const TResults &r, const TJobRun &program, const TJobRun &reference, TTable &table)
{
    std::string times, latencies;
    for (const TJobRun &run : r.latencyWrite) {
        times += (times.empty() ? "" : " / ") + (run.error.empty() ? Format("%.2f", run.UsPerSector() / 1e6) : "-");
        latencies += (latencies.empty() ? "" : "/") + std::to_string(run.latencyMs);
    }
    const bool own = program.error.empty() && reference.error.empty() && program.sectors > 0 && reference.sectors > 0;
    const std::string error = FirstError(r.latencyWrite);
    table.Row("write at adapter latency", "s per sector at " + latencies + " ms", times,
              own ? Format("own %.3f s", (program.UsPerSector() - reference.UsPerSector()) / 1e6) : "-", "",
              "(own: beyond the bare loop)", error.empty() ? "" : table.Of(true, error));
}

// Whether the job keeps going while the window cannot: the same write with the GUI thread
// blocked 2 s in every 3 s and with it idle, both timed to the drive's receipt of the last "w".
void BusyWindowRow(const TResults &r, TTable &table)
{
    const TJobRun &busy = r.busyWindowWrite, &idle = r.idleWindowWrite;
    const std::string error = !busy.error.empty() ? busy.error : idle.error;
    const double ratio = idle.UsPerSector() > 0 ? busy.UsPerSector() / idle.UsPerSector() : 0;
    const double drift = busy.probeNs > 0 && idle.probeNs > 0 ? busy.probeNs / idle.probeNs : 1;
    const bool steady = drift > 0.8 && drift < 1.25;
    table.Row("write, busy window", Format("ms/sector, %d sectors", busy.sectors),
              Format("busy %.1f", busy.UsPerSector() / 1e3), Format("idle %.1f", idle.UsPerSector() / 1e3),
              Format("%.3f", ratio), "busy/idle <= 1.1",
              table.Of(ratio <= 1.1, error) + (steady ? "" : Format(" (machine speed moved %.2fx)", drift)));
}

// What the map's syncs cost a read job: the same job with them and with them left out, one right
// after the other; beside it, one commit on this machine's disk each way.
void DurableMapsRows(const TResults &r, TTable &table)
{
    const TJobRun &synced = r.programRead.back(), &plain = r.readNoSyncs;
    const std::string error = !synced.error.empty() ? synced.error : plain.error;
    const double ratio = plain.SectorsPerSecond() > 0 ? synced.SectorsPerSecond() / plain.SectorsPerSecond() : 0;
    const double drift = synced.probeNs > 0 && plain.probeNs > 0 ? synced.probeNs / plain.probeNs : 1;
    const bool steady = drift > 0.8 && drift < 1.25;
    table.Row("read, durable maps", Format("sectors/s, %d sectors", synced.sectors),
              Format("synced %.1f", synced.SectorsPerSecond()), Format("no syncs %.1f", plain.SectorsPerSecond()),
              Format("%.3f", ratio), ">= 0.90 x no syncs",
              table.Of(ratio >= 0.9, error) + (steady ? "" : Format(" (machine speed moved %.2fx)", drift)));
    const TCommitCost &c = r.commit;
    table.Row("map commit", "median ms, one commit", c.error.empty() ? Format("synced %.2f", c.syncedMedianMs) : "-",
              c.error.empty() ? Format("no syncs %.3f", c.plainMedianMs) : "-", "",
              Format("(%d each way, this disk)", c.commits), c.error.empty() ? "" : table.Of(true, c.error));
}

// Reads over each damage pattern, every failed read answered late: the failed reads the job
// spent, and the seconds from Start, until it held every good sector and until it held 90 % of
// them, with the program's skip-ahead and as a plain pass. The skip-ahead is judged: at most 2
// failed reads a damaged stretch and 1 more until every good sector is held, 1 a stretch until
// 90 % are; the plain pass is what it saves, set beside it.
void DamageRows(const TResults &r, TTable &table)
{
    for (const TDamageRow &row : r.damaged) {
        const std::string error = !row.skip.error.empty() ? row.skip.error : row.plain.error;
        auto figures = [](const char *who, const TJobRun &run, int failed, double seconds) {
            return run.error.empty() ? Format("%s %d / %.1f s", who, failed, seconds) : Format("%s -", who);
        };
        const TDamageScore &skip = row.skipScore, &plain = row.plainScore;
        const std::string &what = row.pattern.name;
        table.Row(what + ", every good", Format("failed reads / s, %d good", skip.good),
                  figures("skip", row.skip, skip.failedAll, skip.secondsAll),
                  figures("plain", row.plain, plain.failedAll, plain.secondsAll),
                  Format("%.3f", plain.secondsAll > 0 ? skip.secondsAll / plain.secondsAll : 0),
                  Format("<= %d failed reads", row.pattern.AllTarget()),
                  table.Of(skip.failedAll >= 0 && skip.failedAll <= row.pattern.AllTarget(), error));
        table.Row(what + ", 90 % good", Format("failed reads / s, %d of them", (skip.good * 9 + 9) / 10),
                  figures("skip", row.skip, skip.failed90, skip.seconds90),
                  figures("plain", row.plain, plain.failed90, plain.seconds90),
                  Format("%.3f", plain.seconds90 > 0 ? skip.seconds90 / plain.seconds90 : 0),
                  Format("<= %d failed reads", row.pattern.NinetyTarget()),
                  table.Of(skip.failed90 >= 0 && skip.failed90 <= row.pattern.NinetyTarget(), error));
    }
}

// A write at 1 ms latency whose source the drive mostly holds already: plain, skipping what
// matches, and verifying each sector. Figures, no targets.
void MatchingWriteRows(const TResults &r, TTable &table)
{
    const TJobRun &plain = r.matchingPlain, &skip = r.matchingSkip, &verify = r.matchingVerify;
    const std::string skipError = !plain.error.empty() ? plain.error : skip.error;
    table.Row(Format("write, %d of %d same", plain.same, plain.sectors), "s, 1 ms latency",
              Format("skip-if-same %.1f", skip.seconds), Format("plain %.1f", plain.seconds),
              Format("%.3f", plain.seconds > 0 ? skip.seconds / plain.seconds : 0), "(figure: skip / plain)",
              skipError.empty() ? "" : table.Of(true, skipError));
    const std::string verifyError = !plain.error.empty() ? plain.error : verify.error;
    table.Row("write, verify's cost", "share of a plain write", Format("verify %.1f s", verify.seconds),
              Format("plain %.1f s", plain.seconds),
              Format("%+.1f %%", plain.seconds > 0 ? 100.0 * (verify.seconds - plain.seconds) / plain.seconds : 0),
              "(figure)", verifyError.empty() ? "" : table.Of(true, verifyError));
}

// A short read resumed over a track file whose map is huge, against the same over a fresh map:
// what the map's size costs a job that reads next to nothing.
void ResumeRow(const TResults &r, TTable &table)
{
    const TJobRun &huge = r.resumeHuge, &fresh = r.resumeFresh;
    const std::string error = !huge.error.empty() ? huge.error : fresh.error;
    const double ratio = fresh.seconds > 0 ? huge.seconds / fresh.seconds : 0;
    table.Row(Format("resume, %lldk-block map", static_cast<long long>(huge.mapBlocks / 1000)),
              Format("s, %d sectors", huge.sectors), Format("huge map %.3f", huge.seconds),
              Format("fresh %.3f", fresh.seconds), Format("%.3f", ratio), "huge/fresh <= 2",
              table.Of(ratio <= 2.0, error));
}

void Details(const TResults &r)
{
    std::printf("\nDetails\n");
    auto job = [](const char *who, const char *kind, const TJobRun &run) {
        if (run.sectors == 0)
            return; // not part of this run
        const std::string held = run.latencyMs > 0    ? Format(" at %d ms latency", run.latencyMs)
                                 : !run.window.empty() ? ", " + run.window + " window"
                                 : run.noSyncs         ? std::string(", map commits without syncs")
                                 : run.resumed ? Format(", resumed, the map %lld blocks beyond the range",
                                                        static_cast<long long>(run.mapBlocks))
                                               : "";
        if (!run.error.empty()) {
            std::printf("  %-9s %-5s %6d sectors%s: FAILED: %s\n", who, kind, run.sectors, held.c_str(),
                        run.error.c_str());
            return;
        }
        std::printf("  %-9s %-5s %6d sectors%s: %8.3f s, %9.1f us/sector, CPU %8.1f us/sector, turnaround n=%zu "
                    "mean %.0f median %.0f p99 %.0f max %.0f us",
                    who, kind, run.sectors, held.c_str(), run.seconds, run.UsPerSector(), run.CpuUsPerSector(),
                    run.turnaround.count, run.turnaround.meanUs, run.turnaround.medianUs, run.turnaround.p99Us,
                    run.turnaround.maxUs);
        if (run.rssStart > 0)
            std::printf(", RSS %.1f -> peak %.1f MiB", double(run.rssStart) / 1048576.0,
                        double(run.rssPeak) / 1048576.0);
        if (!run.window.empty())
            std::printf(", time to the drive's last \"w\", final box at %.3f s, the drive received %.0f B/s",
                        run.boxSeconds, run.seconds > 0 ? double(run.jobBytes) / run.seconds : 0);
        // Inside one job, so a slow spell of the machine blurs it less than two jobs side by side.
        const double freeSeconds = run.seconds - run.blockedSeconds;
        if (run.blockedSeconds > 0 && freeSeconds > 0)
            std::printf(" (%.0f B/s in the %.1f s the GUI thread was blocked, %.0f B/s between)",
                        double(run.blockedBytes) / run.blockedSeconds, run.blockedSeconds,
                        double(run.jobBytes - run.blockedBytes) / freeSeconds);
        std::printf(", probe %.2f ns, bytes checked\n", run.probeNs);
    };
    for (const TJobRun &run : r.programRead)
        job("program", "read", run);
    job("program", "read", r.readNoSyncs);
    job("reference", "read", r.referenceRead);
    for (std::size_t i = 1; i < r.readPairs.size(); ++i) { // the first pair's jobs are the rows above
        job("reference", "read", r.readPairs[i].reference);
        job("program", "read", r.readPairs[i].program);
    }
    for (const TJobRun &run : r.programWrite)
        job("program", "write", run);
    job("reference", "write", r.referenceWrite);
    for (std::size_t i = 1; i < r.writePairs.size(); ++i) {
        job("reference", "write", r.writePairs[i].reference);
        job("program", "write", r.writePairs[i].program);
    }
    for (const TJobRun &run : r.latencyWrite)
        job("program", "write", run);
    job("program", "write", r.idleWindowWrite);
    job("program", "write", r.busyWindowWrite);
    job("program", "read", r.resumeFresh);
    job("program", "read", r.resumeHuge);
    for (const TPair &p : r.readPairs)
        std::printf("  read pair: reference %.1f, program %.1f sectors/s: %.3f\n", p.reference.SectorsPerSecond(),
                    p.program.SectorsPerSecond(), p.Ratio());
    for (const TPair &p : r.writePairs)
        std::printf("  write pair: reference %.1f, program %.1f sectors/s: %.3f\n", p.reference.SectorsPerSecond(),
                    p.program.SectorsPerSecond(), p.Ratio());
    if (!r.damaged.empty())
        std::printf("  damaged reads: %d sectors, tracks 0..%d of head %d, %d sectors a track; a failed read answered "
                    "after %d ms\n",
                    kDamageSectors, kDamageSectors / kDamageSectorsPerTrack - 1, kHead, kDamageSectorsPerTrack,
                    r.damaged.front().failedReadMs);
    for (const TDamageRow &row : r.damaged)
        for (const bool skipping : {true, false}) {
            const TJobRun &run = skipping ? row.skip : row.plain;
            const TDamageScore &score = skipping ? row.skipScore : row.plainScore;
            const std::string how = skipping ? Format("skipping after %d", run.skipAfter) : std::string("plain pass");
            if (!run.error.empty()) {
                std::printf("  damaged read, %s, %s: FAILED: %s\n", row.pattern.name.c_str(), how.c_str(),
                            run.error.c_str());
                continue;
            }
            std::printf("  damaged read, %s, %s: every good sector (%d) held after %d failed reads at %.3f s, 90 %% "
                        "after %d at %.3f s; %d failed reads in all (%d of good sectors), the box at %.3f s (\"%s\"), "
                        "CPU %.3f s, good sectors checked\n",
                        row.pattern.name.c_str(), how.c_str(), score.good, score.failedAll, score.secondsAll,
                        score.failed90, score.seconds90, score.failedTotal, score.goodFailed, run.seconds,
                        run.box.c_str(), run.cpuSeconds);
        }
    if (r.latencyOnly || r.resumeOnly || r.damageOnly || r.pairsOnly)
        return;
    if (r.commit.error.empty())
        std::printf("  map commit: a sector stored and its map committed, %d times each way: median %.3f ms with "
                    "the syncs, %.3f ms without\n",
                    r.commit.commits, r.commit.syncedMedianMs, r.commit.plainMedianMs);
    else
        std::printf("  map commit: FAILED: %s\n", r.commit.error.c_str());
    if (r.idle.error.empty())
        std::printf("  idle console: %lld bytes in %.2f s (%.1f MB/s), RSS %.1f -> peak %.1f, end %.1f MiB "
                    "(%.2f B/B at the end)\n",
                    static_cast<long long>(r.idle.bytes), r.idle.seconds, double(r.idle.bytes) / r.idle.seconds / 1e6,
                    double(r.idle.rssStart) / 1048576.0, double(r.idle.rssPeak) / 1048576.0,
                    double(r.idle.rssEnd) / 1048576.0, r.idle.EndPerByte());
    else
        std::printf("  idle console: FAILED: %s\n", r.idle.error.c_str());
    if (!r.logError.empty())
        std::printf("  log appends: FAILED: %s\n", r.logError.c_str());
    for (const TLogPoint &p : r.log)
        std::printf("  at %8d lines: AppendLog %.1f us (median), with the event loop's turn %.1f us (mean); "
                    "ShowReceived %.1f, with the turn %.1f us\n",
                    p.lines, p.callUs, p.totalUs, p.receivedCallUs, p.receivedTotalUs);
}

} // namespace

int PrintResults(const TResults &r)
{
    TTable table(!r.quick && !r.latencyOnly && !r.resumeOnly);
    const char *only = r.latencyOnly ? "latency-only (figures only)"
                       : r.resumeOnly ? "resume-only (figures only)"
                       : r.damageOnly ? (r.quick ? "damage-only, QUICK (short failed reads: figures only)" : "damage-only")
                       : r.pairsOnly  ? (r.quick ? "pairs-only, QUICK (small sizes: figures only)" : "pairs-only")
                                      : nullptr;
    std::printf("\nkorvane-bench, %s run: the window (offscreen) and a bare reference client against "
                "korvane-simdrive over a pty, unpaced unless a latency is named\n",
                only      ? only
                : r.quick ? "QUICK (small sizes: figures only, the full run judges)"
                          : "full");
    const double otherShare = r.seconds > 0 ? r.otherCpu / r.seconds : 0;
    const double stolenShare = r.seconds > 0 ? r.stolenCpu / r.seconds : 0;
    std::printf("%s; %.0f s; other work on the machine meanwhile %.0f%% of a CPU, stolen by the host %.0f%%%s\n\n",
                r.cpu < 0                 ? "processes spread by the scheduler"
                : r.kernelWorkersPinned ? Format("all on CPU %d, the kernel's pty workers too", r.cpu).c_str()
                                        : Format("all on CPU %d", r.cpu).c_str(),
                r.seconds,
                100 * otherShare, 100 * stolenShare,
                otherShare > 0.25 || stolenShare > 0.1 ? " (TOO BUSY: the times are not comparable)" : "");
    table.Header();
    if (r.damageOnly || r.pairsOnly) {
        if (r.pairsOnly) {
            PairedRow("read", r.readPairs, kReadGuard, table);
            PairedRow("write", r.writePairs, kWriteGuard, table);
        }
        DamageRows(r, table);
        Details(r);
        std::fflush(stdout);
        return table.Code();
    }
    if (r.resumeOnly) {
        ResumeRow(r, table);
        Details(r);
        std::fflush(stdout);
        return table.Code();
    }
    // The write the program's own share is taken from: the middle size, or the only one.
    const TJobRun &shareWrite = r.programWrite.size() > 1 ? r.programWrite[1] : r.programWrite.back();
    if (r.latencyOnly) {
        LineShareRow("write", shareWrite, r.referenceWrite, table);
        LatencyRow(r, shareWrite, r.referenceWrite, table);
        Details(r);
        std::fflush(stdout);
        return table.Code();
    }
    PairedRow("read", r.readPairs, kReadGuard, table);
    PairedRow("write", r.writePairs, kWriteGuard, table);
    LineShareRow("read", r.programRead.back(), r.referenceRead, table);
    LineShareRow("write", shareWrite, r.referenceWrite, table);
    LatencyRow(r, shareWrite, r.referenceWrite, table);
    BusyWindowRow(r, table);
    DurableMapsRows(r, table);
    DamageRows(r, table);
    MatchingWriteRows(r, table);
    ResumeRow(r, table);
    TurnaroundRow("read", r.programRead.back(), r.referenceRead, table);
    TurnaroundRow("write", r.programWrite.back(), r.referenceWrite, table);
    MemoryRow("read", r.programRead.back(), table);
    MemoryRow("write", r.programWrite.back(), table);
    table.Row(Format("idle console %.0f MB", double(r.idle.bytes) / 1e6), "peak growth B/B",
              Format("%.2f", r.idle.PeakPerByte()), "", "", "<= 6 B per byte",
              table.Of(r.idle.PeakPerByte() <= 6.0, r.idle.error));
    ScalingRow("read", r.programRead, table);
    ScalingRow("write", r.programWrite, table);
    if (r.log.size() == 3) {
        const TLogPoint &small = r.log.front(), &large = r.log.back();
        const double callRatio = small.callUs > 0 ? large.callUs / small.callUs : 0;
        const double totalRatio = small.totalUs > 0 ? large.totalUs / small.totalUs : 0;
        const std::string sizes = Format("%dk/%dk/%dk lines", r.log[0].lines / 1000, r.log[1].lines / 1000,
                                         r.log[2].lines / 1000);
        table.Row("log append, call", "us at " + sizes,
                  Format("%.1f/%.1f/%.1f", r.log[0].callUs, r.log[1].callUs, r.log[2].callUs), "",
                  Format("%.3f", callRatio), "last/first <= 1.5", table.Of(callRatio <= 1.5, r.logError));
        table.Row("log append, with events", "us at " + sizes,
                  Format("%.1f/%.1f/%.1f", r.log[0].totalUs, r.log[1].totalUs, r.log[2].totalUs), "",
                  Format("%.3f", totalRatio), "last/first <= 1.5", table.Of(totalRatio <= 1.5, r.logError));
    }
    Details(r);
    std::fflush(stdout);
    return table.Code();
}

} // namespace bench
