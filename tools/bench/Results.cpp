#include "Results.h"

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

// What a row says of its target: "yes", "NO", or why there is no figure.
class TVerdicts {
public:
    std::string Of(bool ok, const std::string &error = {})
    {
        if (!error.empty()) {
            failed_ = true;
            return "FAILED";
        }
        missed_ = missed_ || !ok;
        return ok ? "yes" : "NO";
    }
    int Code() const { return failed_ ? 2 : missed_ ? 1 : 0; }

private:
    bool failed_ = false, missed_ = false;
};

void Row(const std::string &what, const std::string &unit, const std::string &program, const std::string &reference,
         const std::string &ratio, const std::string &target, const std::string &holds)
{
    std::printf("%-26s %-22s %15s %15s %8s  %-22s %s\n", what.c_str(), unit.c_str(), program.c_str(),
                reference.c_str(), ratio.c_str(), target.c_str(), holds.c_str());
}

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

void ThroughputRow(const char *kind, const TJobRun &program, const TJobRun &reference, TVerdicts &verdicts)
{
    const std::string error = !program.error.empty() ? program.error : reference.error;
    const double ratio = reference.SectorsPerSecond() > 0 ? program.SectorsPerSecond() / reference.SectorsPerSecond() : 0;
    // The probe before each job: when it moved, the machine itself changed speed between them.
    const double drift = program.probeNs > 0 && reference.probeNs > 0 ? program.probeNs / reference.probeNs : 1;
    const bool steady = drift > 0.8 && drift < 1.25;
    Row(Format("%s %d sectors", kind, program.sectors), "sectors/s", Format("%.1f", program.SectorsPerSecond()),
        Format("%.1f", reference.SectorsPerSecond()), Format("%.3f", ratio), ">= 0.90 x reference",
        verdicts.Of(ratio >= 0.9, error) + (steady ? "" : Format(" (machine speed moved %.2fx)", drift)));
}

void TurnaroundRow(const char *kind, const TJobRun &program, const TJobRun &reference, TVerdicts &verdicts)
{
    const TTurnaround &p = program.turnaround, &r = reference.turnaround;
    Row(Format("%s turnaround, %d", kind, program.sectors), "median / p99 us", Format("%.0f / %.0f", p.medianUs, p.p99Us),
        Format("%.0f / %.0f", r.medianUs, r.p99Us), "", "p99 < 1000 us",
        verdicts.Of(p.count > 0 && p.p99Us < 1000.0, program.error));
}

// What the program costs beyond the bare loop, against what a real line takes for the same
// bytes at the fastest rate offered (8 data bits, a start and a stop bit: 10 bits a byte).
void LineShareRow(const char *kind, const TJobRun &program, const TJobRun &reference)
{
    constexpr double kBaud = 256000;
    const double lineUs = reference.sectors > 0 ? double(reference.lineBytes) * 10 / kBaud * 1e6 / reference.sectors : 0;
    const double extraUs = program.UsPerSector() - reference.UsPerSector();
    const bool ok = program.error.empty() && reference.error.empty() && lineUs > 0;
    Row(Format("%s beyond the bare loop", kind), "% of 256000-baud line",
        ok ? Format("%.2f %%", 100 * extraUs / lineUs) : "-", ok ? Format("line %.0f us", lineUs) : "-", "",
        "(line: us per sector)", "");
}

void MemoryRow(const char *kind, const TJobRun &run, TVerdicts &verdicts)
{
    Row(Format("%s %d sectors", kind, run.sectors), "memory growth MiB", Format("%.2f", run.GrowthMiB()), "", "",
        "< 16 MiB", verdicts.Of(run.GrowthMiB() < 16.0, run.error));
}

// How the cost of one sector moves from the smallest job to the largest: linear when it stays
// flat. Judged on the GUI thread's CPU time, which waits on the line do not blur.
void ScalingRow(const char *kind, const std::vector<TJobRun> &runs)
{
    const std::string error = FirstError(runs);
    const double wallRatio = runs[0].UsPerSector() > 0 ? runs[2].UsPerSector() / runs[0].UsPerSector() : 0;
    const double cpuRatio = runs[0].CpuUsPerSector() > 0 ? runs[2].CpuUsPerSector() / runs[0].CpuUsPerSector() : 0;
    Row(Format("%s time per sector", kind), "us at " + Sizes(runs),
        Format("%.0f/%.0f/%.0f", runs[0].UsPerSector(), runs[1].UsPerSector(), runs[2].UsPerSector()), "",
        Format("%.3f", wallRatio), "(line waits included)", "");
    Row(Format("%s CPU per sector", kind), "us at " + Sizes(runs),
        Format("%.0f/%.0f/%.0f", runs[0].CpuUsPerSector(), runs[1].CpuUsPerSector(), runs[2].CpuUsPerSector()),
        "", Format("%.3f", cpuRatio), "16x/1x <= 1.25", !error.empty() ? "FAILED" : cpuRatio <= 1.25 ? "linear" : "GROWS");
}

void Details(const TResults &r)
{
    std::printf("\nDetails\n");
    auto job = [](const char *who, const char *kind, const TJobRun &run) {
        if (!run.error.empty()) {
            std::printf("  %-9s %-5s %6d sectors: FAILED: %s\n", who, kind, run.sectors, run.error.c_str());
            return;
        }
        std::printf("  %-9s %-5s %6d sectors: %8.3f s, %9.1f us/sector, CPU %8.1f us/sector, turnaround n=%zu "
                    "mean %.0f median %.0f p99 %.0f max %.0f us",
                    who, kind, run.sectors, run.seconds, run.UsPerSector(), run.CpuUsPerSector(), run.turnaround.count,
                    run.turnaround.meanUs, run.turnaround.medianUs, run.turnaround.p99Us, run.turnaround.maxUs);
        if (run.rssStart > 0)
            std::printf(", RSS %.1f -> peak %.1f MiB", double(run.rssStart) / 1048576.0,
                        double(run.rssPeak) / 1048576.0);
        std::printf(", probe %.2f ns, bytes checked\n", run.probeNs);
    };
    for (const TJobRun &run : r.programRead)
        job("program", "read", run);
    job("reference", "read", r.referenceRead);
    for (const TJobRun &run : r.programWrite)
        job("program", "write", run);
    job("reference", "write", r.referenceWrite);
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
    TVerdicts verdicts;
    std::printf("\nkorvane-bench, %s run: the window (offscreen) and a bare reference client against "
                "korvane-simdrive over a pty, unpaced\n",
                r.quick ? "QUICK (reduced sizes; targets are for the full run)" : "full");
    const double otherShare = r.seconds > 0 ? r.otherCpu / r.seconds : 0;
    const double stolenShare = r.seconds > 0 ? r.stolenCpu / r.seconds : 0;
    std::printf("%s; %.0f s; other work on the machine meanwhile %.0f%% of a CPU, stolen by the host %.0f%%%s\n\n",
                r.cpu < 0                 ? "processes spread by the scheduler"
                : r.kernelWorkersPinned ? Format("all on CPU %d, the kernel's pty workers too", r.cpu).c_str()
                                        : Format("all on CPU %d", r.cpu).c_str(),
                r.seconds,
                100 * otherShare, 100 * stolenShare,
                otherShare > 0.25 || stolenShare > 0.1 ? " (TOO BUSY: the times are not comparable)" : "");
    Row("", "", "program", "reference", "ratio", "target", "holds");
    ThroughputRow("read", r.programRead.back(), r.referenceRead, verdicts);
    ThroughputRow("write", r.programWrite[1], r.referenceWrite, verdicts);
    LineShareRow("read", r.programRead.back(), r.referenceRead);
    LineShareRow("write", r.programWrite[1], r.referenceWrite);
    TurnaroundRow("read", r.programRead.back(), r.referenceRead, verdicts);
    TurnaroundRow("write", r.programWrite.back(), r.referenceWrite, verdicts);
    MemoryRow("read", r.programRead.back(), verdicts);
    MemoryRow("write", r.programWrite.back(), verdicts);
    Row(Format("idle console %.0f MB", double(r.idle.bytes) / 1e6), "peak growth B/B", Format("%.2f", r.idle.PeakPerByte()),
        "", "", "<= 6 B per byte", verdicts.Of(r.idle.PeakPerByte() <= 6.0, r.idle.error));
    ScalingRow("read", r.programRead);
    ScalingRow("write", r.programWrite);
    if (r.log.size() == 3) {
        const TLogPoint &small = r.log.front(), &large = r.log.back();
        const double callRatio = small.callUs > 0 ? large.callUs / small.callUs : 0;
        const double totalRatio = small.totalUs > 0 ? large.totalUs / small.totalUs : 0;
        const std::string sizes = Format("%dk/%dk/%dk lines", r.log[0].lines / 1000, r.log[1].lines / 1000,
                                         r.log[2].lines / 1000);
        Row("log append, call", "us at " + sizes, Format("%.1f/%.1f/%.1f", r.log[0].callUs, r.log[1].callUs, r.log[2].callUs),
            "", Format("%.3f", callRatio), "last/first <= 1.5", verdicts.Of(callRatio <= 1.5, r.logError));
        Row("log append, with events", "us at " + sizes,
            Format("%.1f/%.1f/%.1f", r.log[0].totalUs, r.log[1].totalUs, r.log[2].totalUs), "",
            Format("%.3f", totalRatio), "last/first <= 1.5", verdicts.Of(totalRatio <= 1.5, r.logError));
    }
    Details(r);
    std::fflush(stdout);
    return verdicts.Code();
}

} // namespace bench
