// SPDX-License-Identifier: MIT
#include "cli/CliRun.h"

#include "cli/CliInterrupt.h"
#include "console/ConsoleTimings.h"
#include "console/PortReopen.h"
#include "link/LinkMessages.h"
#include "link/PortList.h"
#include "transfer/DriveCommands.h"
#include "transfer/JobSteps.h"
#include "transfer/TrackSurvey.h"

#include <cstdio>
#include <exception>

namespace {

// How often the progress line is drawn again.
constexpr int kProgressMs = 200;
// As a shell reports a program a closed pipe ended (128 + SIGPIPE).
constexpr int kOutputClosedStatus = 141;

} // namespace

TCliRun::TCliRun(const TCliArgs &args, TProgressOutput &progress)
    : args_(args), progress_(progress), console_(link_, this, [this] { Drain(); })
{
    // The engine queues from the port's thread; what it queued is taken here, in the event loop
    // (Drain).
    engine_.SetStopHint("Ctrl+C"); // the window's Stop Job
    if (args_.HasMarker)
        engine_.SetMarker(args_.Marker);
    connect(&link_, &TSerialLink::LinkLost, this, &TCliRun::Lost);
    // Said when the port opens, before the job's log begins: the user's to read, not the log's.
    connect(&link_, &TSerialLink::Notice, this, [this](const QString &text) {
        progress_.Hide(stderr);
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
        progress_.Show();
    });
    wakeTimer_.setSingleShot(true);
    connect(&wakeTimer_, &QTimer::timeout, this, [this] {
        Fail("The drive has not answered Ctrl-Z for " + std::to_string(kWakeMs / 1000) + " s; nothing more was sent");
    });
    tickTimer_.setInterval(kJobTickMs);
    connect(&tickTimer_, &QTimer::timeout, this, &TCliRun::Tick);
    progressTimer_.setInterval(kProgressMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        progress_.Update(Figures(), clock_.elapsed());
        if (!engine_.JobRunning())
            Drain();
    });
    reopenTimer_.setInterval(kReopenMs);
    connect(&reopenTimer_, &QTimer::timeout, this, &TCliRun::Reopen);
}

TCliRun::~TCliRun()
{
    console_.Close();
}

TCliOutcome TCliRun::Run(const TCliSetup &setup)
{
    setup_ = &setup;
    OnInterrupt([this] { Interrupt(); });
    link_.setPort(QString::fromStdString(args_.Port));
    link_.setBaudRate(args_.BaudIndex);
    try {
        if (!link_.PortOpen())
            throw ESerialLink(PortOpenMessage(link_.port(), QStringLiteral("it did not open")).toStdString());
    } catch (const std::exception &error) {
        Fail(error.what());
        return outcome_;
    }
    reopenName_ = PortReopenName(link_.port());
    // Anything the drive said before is none of the job's.
    engine_.TakeOutput();
    if (setup.Mode == JobModes::kScript) {
        // A script goes out at once, as the window's Run Script sends it.
        Arm();
        if (stage_ != TStage::Done)
            loop_.exec();
        return outcome_;
    }
    // Enter T: the drive back at its first level.
    stage_ = TStage::Waking;
    try {
        engine_.SendTyped(QByteArray(kCtrlZ));
    } catch (const std::exception &error) {
        Fail(error.what());
        return outcome_;
    }
    wakeTimer_.start(kWakeMs);
    if (stage_ != TStage::Done)
        loop_.exec();
    return outcome_;
}

void TCliRun::Drain()
{
    // Asked before the output is taken: once the job has ended, all it queued is in what is taken.
    const bool running = engine_.JobRunning();
    for (TLogSegment &segment : engine_.TakeOutput()) {
        if (stage_ == TStage::Waking) {
            // The prompt answering Ctrl-Z: Start now, as a user would once it shows.
            woken_ += segment.Log;
            if (woken_.endsWith(QLatin1Char('>')))
                return Arm();
            continue;
        }
        if (stage_ != TStage::Running || jobOver_)
            continue;
        PrintLog(segment.Log);
        if (segment.Box == TLogSegment::TBox::Message) {
            FlushLog();
            PrintSummary(segment.BoxText);
            PrintSummary(segment.BoxDetail);
        } else if (segment.Box == TLogSegment::TBox::Error) {
            FlushLog();
            if (outcome_.Error.empty())
                outcome_.Error = WithFullStop(segment.BoxText).toStdString();
            PrintError(segment.BoxText);
            // A failed job's sectors are counted on standard output, as a finished one's are.
            PrintSummary(segment.BoxDetail);
        }
        // A box ends the job: what the drive says after it is the console's, not the job's.
        jobOver_ = segment.Box != TLogSegment::TBox::None && !engine_.JobRunning();
    }
    if (stage_ == TStage::Running && !running)
        Finish();
}

void TCliRun::Arm()
{
    wakeTimer_.stop();
    try {
        if (setup_->Mode == JobModes::kScript)
            engine_.ArmScript(setup_->Script, setup_->ScriptFile);
        else
            engine_.Arm(setup_->Start, setup_->BytesText);
    } catch (const std::exception &error) {
        return Fail(error.what());
    }
    stage_ = TStage::Running;
    clock_.start();
    outcome_.Planned = setup_->Mode == JobModes::kScript ? static_cast<std::int64_t>(setup_->Script.size()) : engine_.View().SectorsPlanned;
    tickTimer_.start();
    progressTimer_.start();
    progress_.Update(Figures(), 0);
    Drain();
}

// The first Ctrl+C is Stop Job: the job ends at its next safe point. A second ends it where it
// stands, its files final, as closing the window does.
void TCliRun::Interrupt()
{
    outcome_.Interrupted = true;
    if (stage_ != TStage::Running) {
        if (stage_ != TStage::Done) {
            stage_ = TStage::Done;
            outcome_.ExitStatus = 130;
            reopenTimer_.stop();
            loop_.exit();
        }
        return;
    }
    try {
        if (++interrupts_ == 1) {
            engine_.Stop();
            progress_.Hide(stderr);
            std::fprintf(stderr, "Ctrl+C again ends the job at once\n");
            std::fflush(stderr);
            progress_.Show();
        } else {
            engine_.StopNow();
        }
    } catch (const std::exception &error) {
        if (outcome_.Error.empty())
            outcome_.Error = WithFullStop(QString::fromUtf8(error.what())).toStdString();
        PrintError(QString::fromUtf8(error.what()));
    }
    Drain();
}

// As the window with Reopen a Lost Port on: the job waits, the port is tried once a second.
void TCliRun::Lost(const QString &message)
{
    if (stage_ != TStage::Running)
        return Fail(message.toStdString());
    if (!engine_.PauseJob()) {
        // A script ends with the line, the log naming where: it never goes on over a lost line.
        if (outcome_.Error.empty())
            outcome_.Error = WithFullStop(message).toStdString();
        PrintError(message);
        return Drain();
    }
    engine_.AppendLogLine(message.toStdString() + "; korvane-cli opens it again once it is back, and Ctrl+C ends the job");
    reopenTimer_.start();
    Drain();
}

void TCliRun::Reopen()
{
    if (link_.PortConnected() || stage_ != TStage::Running) {
        reopenTimer_.stop();
        return;
    }
    if (!ReopenLostPort(link_, engine_, reopenName_))
        return;
    reopenTimer_.stop();
    engine_.ResumeJob();
    Drain();
}

void TCliRun::Tick()
{
    engine_.Tick(kDriveSilenceMs, kNoGoodLogMs);
    // Paused with the port open: the drive's answers were out of step again and again, and no
    // one is at the line to look. The job ends where it stands, its files final.
    if (stage_ == TStage::Running && link_.PortConnected() && engine_.JobPaused()) {
        const QString why = QStringLiteral("The drive's answers were out of step 3 times in a row on one sector; "
                                           "the job ended there");
        if (outcome_.Error.empty())
            outcome_.Error = WithFullStop(why).toStdString();
        PrintError(why);
        try {
            engine_.StopNow(true, true);
        } catch (const std::exception &error) {
            PrintError(QString::fromUtf8(error.what()));
        }
    }
    Drain();
}

void TCliRun::Finish()
{
    stage_ = TStage::Done;
    tickTimer_.stop();
    progressTimer_.stop();
    reopenTimer_.stop();
    FlushLog();
    outcome_.Job = Figures();
    outcome_.Seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
    progress_.Final(outcome_.Job, clock_.elapsed());
    if (setup_->Mode == JobModes::kRead) {
        // The range as its maps hold it now, a resumed job's earlier sectors too.
        try {
            const TTrackSurvey survey = SurveyTrackFiles(setup_->Plan);
            outcome_.Good = survey.Good;
            outcome_.Bad = survey.Bad;
            // A track the job never reached has no file, and all its sectors are untried.
            outcome_.Untried = std::int64_t{setup_->Plan.SectorsLeft} - survey.Good - survey.Bad;
        } catch (const std::exception &error) {
            if (outcome_.Error.empty())
                outcome_.Error = WithFullStop(QString::fromUtf8(error.what())).toStdString();
        }
    }
    if (!outcome_.Error.empty())
        outcome_.ExitStatus = 2;
    else if (outputClosed_)
        outcome_.ExitStatus = kOutputClosedStatus;
    else if (outcome_.Interrupted)
        outcome_.ExitStatus = 130;
    else if (setup_->Mode != JobModes::kScript && outcome_.Job.SectorsLeft != 0)
        outcome_.ExitStatus = 2; // ended short with no reason given: never reported as done
    else
        outcome_.ExitStatus = outcome_.Bad > 0 || outcome_.Untried > 0 ? 1 : 0;
    loop_.exit();
}

void TCliRun::Fail(const std::string &message)
{
    const bool running = stage_ == TStage::Running;
    const QString text = QString::fromStdString(message);
    outcome_.Error = WithFullStop(text).toStdString();
    PrintError(text);
    if (running) {
        // The job ends where it stands, its files final.
        try {
            engine_.StopNow(true, true);
        } catch (const std::exception &) {
        }
        return Drain();
    }
    stage_ = TStage::Done;
    outcome_.ExitStatus = 2;
    loop_.exit();
}

void TCliRun::PrintError(const QString &text)
{
    progress_.Hide(stderr);
    std::fprintf(stderr, "%s\n", WithFullStop(text).toUtf8().constData());
    std::fflush(stderr);
    progress_.Show();
}

void TCliRun::PrintSummary(const QString &line)
{
    if (outputClosed_ || line.isEmpty())
        return;
    progress_.Hide(stdout);
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    progress_.Show();
}

void TCliRun::PrintLog(const QString &text)
{
    logLine_ += text;
    const qsizetype end = logLine_.lastIndexOf(QLatin1Char('\n'));
    if (end < 0)
        return;
    if (!outputClosed_) {
        progress_.Hide(stdout);
        std::fputs(logLine_.left(end + 1).toUtf8().constData(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            OutputClosed();
        progress_.Show();
    }
    logLine_.remove(0, end + 1);
}

// Whoever read the log has gone (korvane-cli read ... | head -1): the job stops at its next safe
// point, its files final, as after Ctrl+C, and nothing more is written there.
void TCliRun::OutputClosed()
{
    outputClosed_ = true;
    if (stage_ != TStage::Running)
        return;
    try {
        engine_.Stop();
    } catch (const std::exception &error) {
        if (outcome_.Error.empty())
            outcome_.Error = WithFullStop(QString::fromUtf8(error.what())).toStdString();
        PrintError(QString::fromUtf8(error.what()));
    }
}

void TCliRun::FlushLog()
{
    if (logLine_.isEmpty())
        return;
    PrintLog(QStringLiteral("\n"));
}

TJobView TCliRun::Figures()
{
    TJobView job = engine_.View();
    if (setup_)
        job.JobMode = setup_->Mode; // the job's kind, also once it has ended
    return job;
}
