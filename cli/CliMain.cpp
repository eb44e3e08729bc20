// SPDX-License-Identifier: MIT
// korvane-cli: the console's jobs without the window. Lists the ports, runs a read or a write
// job as the window's Start does, sends lines or a script as its Run Script does, exports a
// range as its Export Image does and tells what a folder's maps hold; see CliUsage.
#include "cli/CliMain.h"

#include "cli/CliArgs.h"
#include "cli/CliPaths.h"
#include "cli/CliConsole.h"
#include "cli/CliExport.h"
#include "cli/CliProgress.h"
#include "cli/CliRun.h"
#include "cli/CliSetup.h"
#include "cli/CliStatus.h"
#include "cli/CliSummary.h"
#include "link/LinkMessages.h"
#include "link/PortList.h"
#include "link/SerialLink.h"
#include "transfer/VisibleText.h"

#include "korvane/Version.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kError = 2;

// The bytes as they are, a path that is not UTF-8 included, its control characters spelled out.
void PrintError(const std::string &text)
{
    const bool stop = !text.empty() && static_cast<unsigned char>(text.back()) > '.';
    std::fprintf(stderr, "%s%s\n", VisibleText(text).c_str(), stop ? "." : "");
}

int ListPorts()
{
    QStringList ports;
    try {
        ListSerialPorts(ports);
    } catch (const std::exception &error) {
        PrintError(error.what());
        return kError;
    }
    for (const QString &port : ports)
        std::printf("%s\n", port.toUtf8().constData());
    return 0;
}

// A read, a write or lines to send: refused before the port is touched, or run on it.
int RunJob(const TCliArgs &args)
{
    const std::string mode = args.Command == TCliCommand::Read    ? "read"
                             : args.Command == TCliCommand::Write ? "write"
                                                                  : "send";
    TCliOutcome outcome;
    TCliSetup setup;
    bool ready = false;
    try {
        setup = args.Command == TCliCommand::Read    ? ReadSetup(args)
                : args.Command == TCliCommand::Write ? WriteSetup(args)
                                                     : SendSetup(args);
        ready = true;
    } catch (const ECliQuestion &question) {
        std::fprintf(stderr, "%s\n\n", VisibleText(question.Question).c_str());
        PrintError(question.what());
        outcome.Error = WithFullStop(QString::fromUtf8(question.what())).toStdString();
    } catch (const std::exception &error) {
        PrintError(error.what());
        outcome.Error = WithFullStop(QString::fromUtf8(error.what())).toStdString();
    }
    if (ready) {
        TProgressOutput progress(stderr, IsTerminal(stderr), IsTerminal(stdout));
        TCliRun run(args, progress);
        outcome = run.Run(setup);
    } else {
        outcome.Planned = setup.Plan.SectorsLeft;
        outcome.ExitStatus = kError;
    }
    if (args.Json) {
        std::printf("%s\n", SummaryJson(mode, outcome).c_str());
        std::fflush(stdout);
    }
    return outcome.ExitStatus;
}

} // namespace

int CliMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-cli"));
    PrepareConsole();

    const std::vector<std::string> words = CommandLineWords(argc, argv);
    TCliArgs args;
    try {
        args = ParseCliArgs(words);
    } catch (const ECliUsage &error) {
        std::fprintf(stderr, "korvane-cli: %s\n\n%s", VisibleText(error.what()).c_str(), CliUsage().c_str());
        return kError;
    }
    switch (args.Command) {
    case TCliCommand::Help:
        std::printf("%s", CliUsage().c_str());
        return 0;
    case TCliCommand::Version:
        std::printf("korvane-cli %s\n", KORVANE_VERSION);
        return 0;
    case TCliCommand::Ports:
        return ListPorts();
    case TCliCommand::Export:
        return RunExport(args);
    case TCliCommand::Status:
        return RunStatus(args);
    case TCliCommand::Read:
    case TCliCommand::Write:
    case TCliCommand::Send:
        return RunJob(args);
    }
    return kError;
}
