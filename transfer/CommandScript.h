// SPDX-License-Identifier: MIT
#pragma once
// A command script: command lines the drive is sent one per prompt, as a job sends its items.

#include "transfer/JobHost.h"
#include "transfer/JobState.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A script's file, a line at a time: blank lines and lines whose first character (spaces
// aside) is '#' are skipped; a line that begins with '-' is sent without it, and the drive
// refusing it does not stop the script. A line ends at a carriage return, a line feed, or both.
// Raises std::runtime_error naming a line to send that holds a control character (tab aside).
std::vector<TScriptLine> ParseScript(std::string_view fileBytes);
// The file's lines, read as ParseScript reads them. Raises std::runtime_error naming the script
// as shownName spells it, and why it could not be read.
std::vector<TScriptLine> LoadScript(const std::filesystem::path &path, const std::string &shownName);

// Arms a script: nothing is sent yet. Raises std::invalid_argument for a script with no line.
void StartScript(TJobState &job, std::vector<TScriptLine> lines);
// Sends the script's first line.
void ScriptFirstLine(TJobState &job, TJobHost &host);
// At the prompt after the line sent last, whose error line (empty for none) is refusal: sends
// the next line, or ends the script with the log saying how. A refused line that does not
// ignore its error ends the script and raises std::runtime_error quoting the line and the
// answer.
void ScriptStep(TJobState &job, const std::string &refusal, TJobHost &host);

// Stop asked for: the log says where the script ends (Dispatcher's RequestStop marks it).
void RequestScriptStop(TJobState &job, TJobHost &host);
// Ends the script where it stands, the log saying when ("while the drive was answering") and
// naming the line out.
void StopScriptNow(TJobState &job, TJobHost &host, const std::string &why);

// Where the script is, for a title: "Script 3 of 12", the line the drive is answering.
std::string ScriptProgressText(std::int32_t at, std::int32_t count);
