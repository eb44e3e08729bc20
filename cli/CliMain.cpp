// korvane-cli: the console's jobs without the window. Lists the ports, runs a read or a write
// job as the window's Start does, and sends lines or a script as its Run Script does; see
// CliUsage.
#include "cli/CliMain.h"

#include "cli/CliArgs.h"
#include "cli/CliConsole.h"
#include "cli/CliProgress.h"
#include "cli/CliRun.h"
#include "cli/CliSetup.h"
#include "cli/CliSummary.h"
#include "link/LinkMessages.h"
#include "link/PortList.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kError = 2;

void PrintError(const std::string &text)
{
    std::fprintf(stderr, "%s\n", WithFullStop(QString::fromStdString(text)).toUtf8().constData());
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
        std::fprintf(stderr, "%s\n\n%s\n", question.Question.c_str(), WithFullStop(question.what()).toUtf8().constData());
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

    std::vector<std::string> words;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        words.push_back(arguments[i].toStdString());
    TCliArgs args;
    try {
        args = ParseCliArgs(words);
    } catch (const ECliUsage &error) {
        std::fprintf(stderr, "korvane-cli: %s\n\n%s", error.what(), CliUsage().c_str());
        return kError;
    }
    switch (args.Command) {
    case TCliCommand::Help:
        std::printf("%s", CliUsage().c_str());
        return 0;
    case TCliCommand::Ports:
        return ListPorts();
    case TCliCommand::Read:
    case TCliCommand::Write:
    case TCliCommand::Send:
        return RunJob(args);
    }
    return kError;
}
