// SPDX-License-Identifier: MIT
#include "transfer/CommandScript.h"

#include "transfer/DriveAnswer.h"
#include "transfer/JobFiles.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

// Turns a script's text into command lines and sends them one per prompt. ParseScript checks the
// whole text before StartScript stores the lines and sets the mode; ScriptFirstLine then sends the
// first, and ScriptStep judges each answer before it sends another. They share ScriptNext, the
// index of the next line to send: it is also the number of lines sent, and the line awaiting its
// answer is at ScriptNext - 1. Both ways of stopping rely on that too.
std::string LineName(const TJobState &job, std::size_t index)
{
    const TScriptLine &line = job.ScriptLines[index];
    std::string name = "script line " + std::to_string(index + 1) + " of " + std::to_string(job.ScriptLines.size())
                       + ", \"" + line.Text + "\"";
    if (line.LineNumber > 0)
        name += " (line " + std::to_string(line.LineNumber) + " of the file)";
    return name;
}

} // namespace

std::vector<TScriptLine> ParseScript(std::string_view fileBytes)
{
    std::vector<TScriptLine> lines;
    int number = 0;
    while (!fileBytes.empty()) {
        const std::size_t end = fileBytes.find_first_of("\r\n");
        std::string_view line = fileBytes.substr(0, end);
        // Without a line end the rest of the text is the last line, and next reaches the end so
        // that the loop finishes. A line end at the very end of the file adds no empty line.
        std::size_t next = end == std::string_view::npos ? fileBytes.size() : end + 1;
        if (end != std::string_view::npos && fileBytes[end] == '\r' && next < fileBytes.size() && fileBytes[next] == '\n')
            ++next; // CR LF ends one line
        fileBytes.remove_prefix(next);
        // Counted before blank lines and comments are skipped, so that errors give the line's
        // number in the file, not its place among the lines sent.
        ++number;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        // The drive would take a control character as part of the line, or as a key of its own.
        for (const char c : line)
            if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127)
                throw std::runtime_error("Line " + std::to_string(number) + " of the script, " + QuotedLine(line)
                                         + ", holds a control character; nothing was sent");
        TScriptLine entry;
        entry.LineNumber = number;
        // Only the first column counts: a '-' after spaces is sent as part of the text. The line
        // can't be empty here, as the check above found a character in it.
        if (line.front() == '-') {
            entry.IgnoreError = true;
            line.remove_prefix(1);
        }
        entry.Text = std::string(line);
        lines.push_back(std::move(entry));
    }
    return lines;
}

std::vector<TScriptLine> LoadScript(const std::filesystem::path &path, const std::string &shownName)
{
    if (const std::string problem = NotAFile(path); !problem.empty())
        throw std::runtime_error("The script " + shownName + " " + problem);
    // Binary, so that the line ends reach ParseScript as they stand in the file.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
        throw std::runtime_error("The script " + shownName + " could not be read: "
                                 + std::generic_category().message(errno ? errno : EIO));
    return ParseScript(bytes);
}

void StartScript(TJobState &job, std::vector<TScriptLine> lines)
{
    if (lines.empty())
        throw std::invalid_argument("The script has no command line: blank lines and lines beginning with # are not sent");
    job.ScriptLines = std::move(lines);
    job.ScriptNext = 0;
    // A stop asked of an earlier job would otherwise end this script after its first line.
    job.StopRequested = false;
    job.JobMode = JobModes::kScript;
}

void ScriptFirstLine(TJobState &job, TJobHost &host)
{
    // Relies on StartScript having refused an empty list; the index moves past the line as it is
    // sent, which ScriptStep counts on.
    host.SendCommand(job.ScriptLines[job.ScriptNext++].Text);
}

void ScriptStep(TJobState &job, const std::string &refusal, TJobHost &host)
{
    const std::size_t answered = job.ScriptNext - 1;
    if (!refusal.empty() && !job.ScriptLines[answered].IgnoreError) {
        // Idle before the throw, or the next prompt would carry on with the script: Raspred does
        // not catch what a script step raises.
        job.JobMode = JobModes::kIdle;
        throw std::runtime_error("The drive answered \"" + refusal + "\" to " + LineName(job, answered)
                                 + "; the script stopped there");
    }
    const std::string count = std::to_string(job.ScriptLines.size());
    // Checked before the stop request: a stop asked for while the last line is out still logs the
    // script as done, since nothing was left unsent.
    if (job.ScriptNext == job.ScriptLines.size()) {
        job.JobMode = JobModes::kIdle;
        host.AppendLogLine("Script done: " + count + " lines sent");
    } else if (job.StopRequested) {
        job.JobMode = JobModes::kIdle;
        host.AppendLogLine("Script stopped after line " + std::to_string(job.ScriptNext) + " of " + count);
    } else {
        // Under Raspred this host also notes the text sent, which becomes the command the next
        // answer is expected to repeat.
        host.SendCommand(job.ScriptLines[job.ScriptNext++].Text);
    }
}

void RequestScriptStop(TJobState &job, TJobHost &host)
{
    // Only logs: the mode stays as it is, so that ScriptStep still judges the answer to the line
    // that is out.
    host.AppendLogLine("Stopping: the script ends at the drive's next prompt, after line "
                       + std::to_string(job.ScriptNext) + " of " + std::to_string(job.ScriptLines.size()));
}

void StopScriptNow(TJobState &job, TJobHost &host, const std::string &why)
{
    // Does not wait for a prompt, so the line named may or may not have been carried out by the
    // drive.
    job.JobMode = JobModes::kIdle;
    host.AppendLogLine("Script stopped: " + why + " " + LineName(job, job.ScriptNext - 1));
}

std::string ScriptProgressText(std::int32_t at, std::int32_t count)
{
    return "Script " + std::to_string(at) + " of " + std::to_string(count);
}
