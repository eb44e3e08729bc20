// SPDX-License-Identifier: MIT
#pragma once
// What korvane-cli arms, set up from its options as the window's Start sets a job up from its
// fields: every check is made before the port is opened, so a refusal sends nothing.

#include "cli/CliArgs.h"
#include "transfer/JobStart.h"

#include <stdexcept>
#include <string>
#include <vector>

struct TCliSetup {
    int Mode = 0; // JobModes: kRead, kWrite, or kScript (lines sent one per prompt)
    TJobPlan Plan;
    TJobStart Start;
    std::string BytesText; // the Bytes field: 512 for a read
    std::vector<TScriptLine> Script;
    std::string ScriptFile; // the script's file as the log names it; empty for lines given
};

// Where the window would ask the user: its question, and what the command line says instead.
class ECliQuestion : public std::runtime_error {
public:
    ECliQuestion(const std::string &question, const std::string &hint)
        : std::runtime_error(hint), Question(question)
    {
    }
    std::string Question;
};

// The window's fields as the options give them.
TJobFields CliFields(const TCliArgs &args);
// A read of the range into --dir, which becomes the working folder: the job writes its track
// files where it runs, as the window's does.
TCliSetup ReadSetup(const TCliArgs &args);
// A write of --source to the range; without --yes the write question is raised.
TCliSetup WriteSetup(const TCliArgs &args);
// The lines to send: each given one as it stands, or a script file's as the window's Run Script
// reads them.
TCliSetup SendSetup(const TCliArgs &args);
