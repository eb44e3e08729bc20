// SPDX-License-Identifier: MIT
#include "cli/CliProgress.h"

#include "cli/CliConsole.h"
#include "console/ConsoleTimings.h"
#include "console/JobWords.h"
#include "transfer/JobSteps.h"

#include <algorithm>
#include <cstdio>

namespace {

// A plain line at most this often: a log file of a long job stays readable.
constexpr auto kPlainEvery = std::chrono::seconds(5);
constexpr int kBarWidth = 20;

std::int64_t Done(const TJobView &job)
{
    // SectorsPlanned is widened first, so the subtraction is made in 64 bits. With 10,000 planned
    // and 5,500 left, 4,500 are done.
    return job.JobMode == JobModes::kScript ? job.ScriptAt : std::int64_t{job.SectorsPlanned} - job.SectorsLeft;
}

std::int64_t Planned(const TJobView &job)
{
    return job.JobMode == JobModes::kScript ? job.ScriptCount : job.SectorsPlanned;
}

} // namespace

std::string ProgressText(const TJobView &job, std::int64_t elapsedMs)
{
    const TJobWords words = JobWordsOf(job, elapsedMs, kNoGoodNoticeMs);
    if (job.JobMode == JobModes::kScript)
        return words.Progress;
    const std::int64_t done = Done(job);
    std::string text = words.Progress;
    // No rate until time has passed and a sector is done, which also keeps the division from zero.
    // 4,500 sectors in 120,000 ms give 37.5 sectors/s.
    if (words.PassMs > 0 && done > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, ", %.1f sectors/s", static_cast<double>(done) * 1000.0 / static_cast<double>(words.PassMs));
        text += rate;
    }
    if (!words.Counts.empty())
        text += " (" + words.Counts + ")";
    if (!words.NoGood.empty())
        text += ", " + words.NoGood;
    return text;
}

std::string ProgressBar(std::int64_t done, std::int64_t planned, int width)
{
    // At least 1, for the division below and because clamp needs its upper bound no lower than its
    // lower one.
    planned = std::max<std::int64_t>(planned, 1);
    // Rounded down, so the bar is full only once everything is done: 4,500 of 10,000 at width 20
    // fills 9. The clamp keeps the marks inside the brackets.
    const auto filled = static_cast<std::size_t>(std::clamp<std::int64_t>(done, 0, planned) * width / planned);
    std::string bar(static_cast<std::size_t>(width) + 3, '.');
    bar.front() = '[';
    bar.replace(1, filled, filled, '#');
    bar.replace(bar.size() - 2, 2, "] ");
    return bar;
}

TProgressOutput::TProgressOutput(std::FILE *out, bool terminal, bool shared)
    : out_(out), terminal_(terminal), shared_(terminal && shared)
{
}

std::string TProgressOutput::Line(const TJobView &job, std::int64_t elapsedMs) const
{
    std::string line = ProgressText(job, elapsedMs);
    if (!terminal_)
        return line;
    // The bar goes in front, so a narrow terminal cuts the words from their end. At 80 columns the
    // line keeps at most 79 characters, the last column staying free.
    line = ProgressBar(Done(job), Planned(job), kBarWidth) + line;
    // One terminal line: a wrapped bar could not be redrawn in place.
    if (const int columns = TerminalColumns(); columns > 1 && line.size() >= static_cast<std::size_t>(columns))
        line.resize(static_cast<std::size_t>(columns - 1));
    return line;
}

void TProgressOutput::Update(const TJobView &job, std::int64_t elapsedMs)
{
    if (terminal_) {
        bar_ = Line(job, elapsedMs);
        Draw();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // anyLine_ lets the first line out at once, whatever the clock reads.
    if (anyLine_ && now - lastLine_ < kPlainEvery)
        return;
    anyLine_ = true;
    lastLine_ = now;
    std::fprintf(out_, "%s\n", Line(job, elapsedMs).c_str());
    std::fflush(out_);
}

void TProgressOutput::Draw()
{
    // Unchanged text writes nothing, which spares the terminal needless redraws.
    if (bar_ == shown_)
        return;
    // Spaces over what a longer bar left behind.
    const std::size_t longer = shown_.size() > bar_.size() ? shown_.size() - bar_.size() : 0;
    std::fprintf(out_, "\r%s%s", bar_.c_str(), std::string(longer, ' ').c_str());
    // The spaces left the cursor beyond the text; writing the bar again puts it back at its end.
    if (longer > 0)
        std::fprintf(out_, "\r%s", bar_.c_str());
    std::fflush(out_);
    shown_ = bar_;
}

void TProgressOutput::Hide(std::FILE *stream)
{
    // Other output needs the bar gone only if it lands on the same terminal: out_ itself when that
    // is one, any other stream when shared_ is set.
    if (!(stream == out_ ? terminal_ : shared_) || shown_.empty())
        return;
    std::fprintf(out_, "\r%s\r", std::string(shown_.size(), ' ').c_str());
    std::fflush(out_);
    // Draw compares with shown_, so clearing it makes the next Show paint the bar again; bar_
    // keeps the text for that.
    shown_.clear();
}

void TProgressOutput::Show()
{
    if (terminal_ && !bar_.empty())
        Draw();
}

void TProgressOutput::Final(const TJobView &job, std::int64_t elapsedMs)
{
    if (terminal_) {
        bar_ = Line(job, elapsedMs);
        Draw();
        std::fprintf(out_, "\n");
        // The last bar stays on its own line. With both strings empty, a later Hide does not blank
        // the line below it and a later Show draws nothing.
        shown_.clear();
        bar_.clear();
    } else {
        // Written whatever the time since the last plain line, so a log ends with the final
        // figures.
        std::fprintf(out_, "%s\n", Line(job, elapsedMs).c_str());
    }
    std::fflush(out_);
}
