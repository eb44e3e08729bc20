// SPDX-License-Identifier: MIT
#pragma once
// One job of korvane-cli on the port, as the window runs it: the serial link and the job engine
// on the port's I/O thread, Enter T's Ctrl-Z and the drive's prompt, then the armed job. The
// event loop takes what the engine queues: the log to standard output, error boxes to standard
// error, progress to standard error. Ctrl+C is Stop Job; a port that vanishes is opened again.

#include "cli/CliArgs.h"
#include "cli/CliProgress.h"
#include "cli/CliSetup.h"
#include "console/ConsoleLink.h"
#include "console/JobEngine.h"
#include "link/SerialLink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>

// How a job went, for the exit status and the summary.
struct TCliOutcome {
    int ExitStatus = 2;
    TJobView Job;                  // as it ended
    std::int64_t Planned = 0;      // the sectors armed, or the script's lines
    std::int64_t Good = 0, Bad = 0, Untried = 0; // a read: the range's maps at the end
    double Seconds = 0;
    bool Interrupted = false;
    std::string Error; // the error shown, if any
};

class TCliRun : public QObject {
public:
    TCliRun(const TCliArgs &args, TProgressOutput &progress);
    ~TCliRun() override;

    // Opens the port, wakes the drive, arms the set-up and runs the event loop until the job has
    // ended, its files final.
    TCliOutcome Run(const TCliSetup &setup);

private:
    enum class TStage { Opening, Waking, Running, Done };

    void Drain();
    void Arm();
    void Interrupt();
    void Lost(const QString &message);
    void Reopen();
    void Tick();
    void Finish();
    void Fail(const std::string &message);
    // An error box's text, for standard error.
    void PrintError(const QString &text);
    // A line of the box that ends a job, for standard output; none when empty.
    void PrintSummary(const QString &line);
    // Log text for standard output, a whole line at a time.
    void PrintLog(const QString &text);
    void FlushLog();
    void OutputClosed();
    TJobView Figures();

    const TCliArgs &args_;
    TProgressOutput &progress_;
    TSerialLink link_;
    TConsoleLink console_;
    TJobEngine &engine_ = console_.Engine();
    const TCliSetup *setup_ = nullptr;
    TStage stage_ = TStage::Opening;
    QString woken_;    // what the drive said to Ctrl-Z so far
    QString logLine_;  // the log's unfinished line
    QString reopenName_;
    QTimer wakeTimer_, tickTimer_, progressTimer_, reopenTimer_;
    QElapsedTimer clock_;
    QEventLoop loop_;
    int interrupts_ = 0;
    bool jobOver_ = false; // the box that ends the job has been shown
    bool outputClosed_ = false; // standard output's reader has gone
    TCliOutcome outcome_;
};
