// SPDX-License-Identifier: MIT
#include "console/JobEngine.h"

#include "console/TrackFileLock.h"

#include "link/LinkMessages.h"
#include "link/SerialLink.h"
#include "transfer/CommandScript.h"
#include "transfer/Counted.h"
#include "transfer/Dispatcher.h"
#include "transfer/DriveCommands.h"
#include "transfer/JobProgress.h"
#include "transfer/JobSetup.h"

#include <utility>

namespace {

// Runs one job at a time against the drive. Chunks enter through PortReceived, the receive rules
// report back through THost, and a prompt makes Prompt run the job's next step, which may send the
// next command. The front end arms, ticks, pauses and stops the job from its own thread and takes
// the log and sector updates. lock_ guards all of this state: the public calls take it, and the
// methods under the "With the lock held" heading rely on it. The mutex is not recursive, so those
// must not call the public ones.
QByteArray Bytes(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// 10000 gives "10 s" and 1500 gives "1.5 s".
std::string SecondsText(int ms)
{
    return QString::number(ms / 1000.0).toStdString() + " s";
}

} // namespace

// The receive rules and the job's steps see the engine through this, with its lock held.
class TJobEngine::THost : public TJobHost, public TReceiveTarget {
public:
    explicit THost(TJobEngine &engine) : e(engine) {}

    // Adds the carriage return that ends a command; SendRaw sends its text bare. Both pass through
    // Write, so a closed port and the session log are dealt with in one place.
    void SendCommand(const std::string &text) override { e.Write(Bytes(text) + '\r'); }
    void SendRaw(const std::string &text) override { e.Write(Bytes(text)); }
    void AppendLog(const std::string &text) override { e.log_.Log(text, true); }
    void AppendLogLine(const std::string &text) override { e.log_.LogLine(text); }
    void ShowPosition(const std::string &track, const std::string &sector) override
    {
        e.log_.ShowPosition(track, sector);
    }
    std::string BytesText() override { return e.bytesText_; }
    void ShowMessage(const std::string &text) override
    {
        // A message raised inside a step may be the job's closing words. It is held until the step
        // has returned, when Prompt can tell whether the job has ended and which box fits.
        if (e.inStep_)
            e.endVerdict_ = text;
        else
            e.log_.PushBox(TLogSegment::TBox::Message, QString::fromStdString(text));
    }
    void SectorStatus(std::int32_t track, std::int32_t sector, char status) override
    {
        e.sectorFeed_.Changed(track, sector, status);
    }
    bool NotesSectorTimes() const override { return e.sessionLog_.Active(); }
    void NoteSectorTime(const std::string &text) override
    {
        if (!e.sessionLog_.Timed(QString::fromStdString(text)))
            e.SessionLogFailed();
    }

    int JobMode() const override { return e.job_.JobMode; }
    bool AwaitsDump() const override { return e.job_.AwaitsDump(); }
    TDriveAnswer &Answer() override { return e.job_.Answer; }
    void Raspred() override { e.Prompt(); }
    void StrayPrompt() override { e.Stray(); }
    void ShowReceived(std::string_view chunk) override { e.log_.Log(chunk, false); }

private:
    TJobEngine &e;
};

// THost only stores the reference while it is built, so it can be made before the engine's later
// members exist.
TJobEngine::TJobEngine(TSerialLink &link)
    : link_(link), host_(std::make_unique<THost>(*this)),
      log_([this](QStringView shown, std::string_view text, bool tap) { Shown(shown, text, tap); })
{
    job_.HoldTrackFile = HoldTrackFile;
}

// Defined here, where THost is a complete type, as the unique_ptr needs that to delete it.
TJobEngine::~TJobEngine() = default;

void TJobEngine::SetNotify(std::function<void()> notify)
{
    const std::lock_guard<std::mutex> guard(lock_);
    log_.SetNotify(std::move(notify));
}

void TJobEngine::SetLogTap(std::function<void(std::string_view)> tap)
{
    const std::lock_guard<std::mutex> guard(lock_);
    tap_ = std::move(tap);
}

// Runs on the port's side and does the job's work there: a chunk that completes a prompt can run a
// step and send the next command before this returns. The chunk is recorded first, so
// ReceivedSince has the bytes that led to whatever the rules then do.
void TJobEngine::PortReceived(std::string_view chunk)
{
    const std::lock_guard<std::mutex> guard(lock_);
    received_.Add(chunk);
    receiveRules_.Receive(chunk, crlf_, replyText_, *host_);
}

std::deque<TLogSegment> TJobEngine::TakeOutput()
{
    const std::lock_guard<std::mutex> guard(lock_);
    return log_.Take();
}

TReceivedBytes TJobEngine::ReceivedSince(std::uint64_t since) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return received_.Since(since);
}

TSectorUpdate TJobEngine::TakeSectorUpdate(std::uint64_t knownJob)
{
    const std::lock_guard<std::mutex> guard(lock_);
    return sectorFeed_.Take(knownJob, job_);
}

void TJobEngine::StopWatchingSectors()
{
    const std::lock_guard<std::mutex> guard(lock_);
    sectorFeed_.StopWatching();
}

TJobView TJobEngine::View() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    // Filled under one lock, so the figures belong to the same moment. These go in by position and
    // must keep the order of TJobView's members.
    TJobView view {job_.JobMode,      job_.JobStep,       job_.SectorsLeft,   job_.SectorsPlanned,
                   job_.SectorsStored, job_.ByteIndex,     job_.StopRequested, job_.Answer.Marker()};
    view.SkipSame = job_.SkipSame;
    view.VerifyWrites = job_.VerifyWrites;
    view.SectorsWritten = job_.SectorsWritten;
    view.SectorsSame = job_.SectorsSame;
    view.SectorsVerified = job_.SectorsVerified;
    view.ScriptAt = static_cast<std::int32_t>(job_.ScriptNext);
    view.ScriptCount = static_cast<std::int32_t>(job_.ScriptLines.size());
    // A read's pass as it stands, also once the read has ended: its last figures are that pass's.
    const auto now = std::chrono::steady_clock::now();
    view.RetryPass = job_.RetryPass;
    view.RetryPasses = job_.RetryPasses;
    view.Phase = static_cast<std::uint8_t>(job_.PassPhase);
    view.MsInPass = std::chrono::duration_cast<std::chrono::milliseconds>(now - job_.PassStarted).count();
    // Only a running read sets this; otherwise the view keeps its default.
    if (job_.JobMode == JobModes::kRead)
        view.MsSinceGood = std::chrono::duration_cast<std::chrono::milliseconds>(now - job_.LastGood).count();
    return view;
}

bool TJobEngine::JobRunning() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return job_.JobMode != JobModes::kIdle;
}

std::string TJobEngine::ReplyText() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return replyText_;
}

// Changes the job state alone, with no log line or box from here. The :: is needed because this
// method's own name hides the free function.
void TJobEngine::EndJob()
{
    const std::lock_guard<std::mutex> guard(lock_);
    ::EndJob(job_);
}

// Sets the job up and sends the level command; the first step waits for the prompt that answers
// it. An empty start leaves the job state's mode as it was.
void TJobEngine::Arm(const std::function<void(TJobState &)> &start, std::string bytesText, const std::string &note)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (start)
        start(job_);
    job_.PassStarted = std::chrono::steady_clock::now();
    if (job_.JobMode == JobModes::kRead)
        sectorFeed_.ReadJobArmed();
    bytesText_ = std::move(bytesText);
    // Must come before the write: Write sets itemSent_, which Armed would clear again.
    Armed();
    job_.Answer.Check();
    job_.Answer.Expect(LevelCommand(2), true); // the drive's answer tells whether it echoes
    try {
        Write(Bytes(LevelCommand(2)) + '\r');
    } catch (...) {
        // A job whose level command never went out is no job: a prompt the user provokes
        // later must not start it. The write's error is the one shown.
        try {
            ::EndJob(job_);
        } catch (...) {
        }
        throw;
    }
    // Cleared only once the command has gone out, so a failed start leaves the earlier log to
    // read. The note follows, or it would be wiped too.
    ClearLogLocked();
    if (!note.empty())
        log_.LogLine(note);
}

void TJobEngine::ArmScript(std::vector<TScriptLine> lines, const std::string &fileName)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (job_.JobMode != JobModes::kIdle)
        throw std::logic_error("a script cannot start beside a running job");
    StartScript(job_, std::move(lines));
    Armed();
    // What is left of an earlier answer must not be taken for the reply to the script's first
    // line.
    replyText_.clear();
    if (!fileName.empty())
        log_.LogLine("Script " + fileName + ": " + Counted(static_cast<std::int64_t>(job_.ScriptLines.size()), "line") + "; "
                     + stopHint_ + " ends it");
    // The first line goes out at once, without waiting for a prompt. If that fails the mode goes
    // back to idle, so a later prompt does not carry the script on. front() needs at least one
    // line in ScriptLines.
    try {
        job_.Answer.Check();
        job_.Answer.Expect(job_.ScriptLines.front().Text, true);
        ScriptFirstLine(job_, *host_);
    } catch (...) {
        job_.JobMode = JobModes::kIdle;
        throw;
    }
}

bool TJobEngine::SendTyped(const QByteArray &bytes)
{
    const std::lock_guard<std::mutex> guard(lock_);
    // A line typed in between would mix its echo and answer with the job's, so it is refused once
    // the job has sent something. The log says so once per job, as Armed resets refusalLogged_.
    if (job_.JobMode != JobModes::kIdle && itemSent_) {
        if (!refusalLogged_) {
            refusalLogged_ = true;
            log_.LogLine("The line was not sent: a job is running, and " + stopHint_ + " ends it");
        }
        return false;
    }
    Write(bytes);
    // True means only that no job stood in the way: with the port closed, Write sends nothing.
    return true;
}

// With an answer still due, the stop is only requested and the job ends later. With a silent
// drive, a closed port or a paused job no prompt may come to carry that out, so the job is ended
// on the spot.
void TJobEngine::Stop()
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (job_.JobMode == JobModes::kIdle)
        return;
    // Nothing is in flight while the job waits for the line or wakes the drive again.
    if (silenceLogged_ || !link_.PortConnected() || pause_.Paused() || pause_.Waking())
        return EndJobNow(true, false);
    // The line saying so waits for the end of the sector's progress line it would split.
    log_.SetDeferLines(job_.JobMode == JobModes::kRead || job_.JobMode == JobModes::kWrite);
    RequestStop(job_, *host_);
    log_.SetDeferLines(false);
}

void TJobEngine::StopNow(bool endBox, bool failed)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (job_.JobMode != JobModes::kIdle)
        EndJobNow(endBox, failed);
}

// Keeps two watches, both driven by the caller's timer: a read that finds no good sector, and a
// drive that gives no prompt. The first only logs; the second may also step the job back.
void TJobEngine::Tick(int silenceMs, int noGoodMs)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (job_.JobMode == JobModes::kRead && !pause_.Paused() && noGoodMs > 0) {
        // A new good sector since the last tick starts the count of logged periods afresh.
        if (job_.LastGood != noGoodSince_) {
            noGoodSince_ = job_.LastGood;
            noGoodLogged_ = 0;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                               - job_.LastGood)
                            .count();
        // Whole periods are compared, so each is logged once. With noGoodMs at 60000, 59 s gives 0
        // and logs nothing, 61 s gives 1 and logs, 119 s still gives 1, and 121 s gives 2. The
        // text gets the full periods, 60000 and not 61000.
        if (ms / noGoodMs > noGoodLogged_) {
            noGoodLogged_ = ms / noGoodMs;
            std::string text = NoGoodSectorText(noGoodLogged_ * noGoodMs);
            // Makes the shared text start with a capital, which holds only while its first letter
            // is an n.
            text[0] = 'N';
            log_.LogLine(text);
        }
    }
    // silenceLogged_ keeps this to one line per silence until a prompt, a resume or a new job
    // clears it. Stop reads the same flag to end the job at once.
    if (job_.JobMode == JobModes::kIdle || silenceLogged_ || pause_.Paused()
        || std::chrono::steady_clock::now() - lastPrompt_ < std::chrono::milliseconds(silenceMs))
        return;
    // Out of step, the answer waited for may never come: the drive heard that line as another.
    if (job_.OutOfStep && !pause_.Waking())
        return StepBackNow("The drive has not answered " + QuotedLine(job_.Answer.Command()) + " for "
                               + SecondsText(silenceMs) + " and may have heard it as another line",
                           job_.Answer.Foreign(), false);
    silenceLogged_ = true;
    log_.LogLine("The drive has not answered for " + SecondsText(silenceMs) + "; " + stopHint_ + " ends the job");
}

// True means the job waits for ResumeJob, also if it was paused before; false means there is
// nothing to resume. A script is ended here, while the other jobs can go back to the start of
// their sector.
bool TJobEngine::PauseJob()
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (job_.JobMode == JobModes::kIdle)
        return false;
    if (job_.JobMode == JobModes::kScript) {
        StopScriptNow(job_, *host_, "the line was lost while the drive was answering");
        return false;
    }
    if (pause_.Pause())
        log_.LogLine("Paused: the job goes on from the start of its sector once the port is open again; "
                     + stopHint_ + " ends it");
    return true;
}

void TJobEngine::ResumeJob()
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (job_.JobMode == JobModes::kIdle || !pause_.Resume())
        return;
    // The silence from before the line was lost is over: a new one can be logged, and Stop asks
    // the job again instead of cutting it off.
    silenceLogged_ = false;
    lastPrompt_ = std::chrono::steady_clock::now();
    log_.LogLine("Resumed: " + RewindToSectorStart(job_, replyText_));
    Wake();
}

bool TJobEngine::JobPaused() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    // The mode is asked as well because a job stopped while paused leaves pause_ set until Armed
    // resets it.
    return pause_.Paused() && job_.JobMode != JobModes::kIdle;
}

void TJobEngine::AppendLog(const std::string &text)
{
    const std::lock_guard<std::mutex> guard(lock_);
    log_.Log(text, true);
}

void TJobEngine::AppendLogLine(const std::string &text)
{
    const std::lock_guard<std::mutex> guard(lock_);
    log_.LogLine(text);
}

void TJobEngine::ShowReceived(std::string_view chunk)
{
    const std::lock_guard<std::mutex> guard(lock_);
    log_.Log(chunk, false);
}

void TJobEngine::ClearLog()
{
    const std::lock_guard<std::mutex> guard(lock_);
    ClearLogLocked();
}

void TJobEngine::SetShowTimes(bool on)
{
    const std::lock_guard<std::mutex> guard(lock_);
    log_.SetShowTimes(on);
}

void TJobEngine::SetStopHint(std::string hint)
{
    const std::lock_guard<std::mutex> guard(lock_);
    stopHint_ = std::move(hint);
}

void TJobEngine::SetCrLf(bool on)
{
    const std::lock_guard<std::mutex> guard(lock_);
    crlf_ = on;
}

std::string TJobEngine::Marker() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return job_.Answer.Marker();
}

void TJobEngine::SetMarker(std::string marker)
{
    const std::lock_guard<std::mutex> guard(lock_);
    job_.Answer.SetMarker(std::move(marker));
}

bool TJobEngine::StartSessionLog(const QString &path, QString &error)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (sessionLog_.Start(path))
        return true;
    error = sessionLog_.Error();
    return false;
}

bool TJobEngine::StopSessionLog(QString &error)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (sessionLog_.Stop())
        return true;
    error = sessionLog_.Error();
    return false;
}

bool TJobEngine::SessionLogActive() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return sessionLog_.Active();
}

// --- With the lock held -------------------------------------------------------------------

// Nothing goes out while the port is closed; the session log sees what did.
void TJobEngine::Write(const QByteArray &bytes)
{
    // Dropped without an error, so a step that sends while the port is closed does not fail here.
    if (!link_.PortConnected())
        return;
    link_.PortWriteText(bytes);
    // Set after the port has taken the bytes, so a write that throws does not count as sent. From
    // here on SendTyped refuses typed lines.
    if (job_.JobMode != JobModes::kIdle)
        itemSent_ = true;
    if (!sessionLog_.Sent(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        SessionLogFailed();
}

// The session log keeps what the log showed; the log tap gets the log's own text as given.
void TJobEngine::Shown(QStringView shown, std::string_view text, bool tap)
{
    if (!sessionLog_.Shown(shown))
        SessionLogFailed();
    // Called with the lock held, so the tap must not call back into the engine: it would wait for
    // itself.
    if (tap && tap_)
        tap_(text);
}

// A step that fails is shown once the step has returned; the log, and a session log with
// it, keeps why a job ended.
void TJobEngine::Prompt()
{
    if (pause_.Paused())
        return; // an answer from before the line was lost, or from a drive not yet woken
    lastPrompt_ = std::chrono::steady_clock::now();
    silenceLogged_ = false;
    if (job_.Answer.TakeNoEcho())
        log_.LogLine("The drive does not repeat the lines it is sent, so Korvane cannot check that its answers "
                "belong to its commands");
    // A drive being woken gets the level command at this prompt, and the job's step waits for the
    // next one. With nothing to wake, the level is empty and the prompt goes on to the step.
    if (const std::string level = pause_.AtPrompt(); !level.empty()) {
        job_.Answer.Expect(level);
        Write(Bytes(level) + '\r');
        return;
    }
    // This prompt may answer another line than the one the job waits for, so the step must not use
    // its reply.
    if (job_.OutOfStep)
        return StepBackNow("Back in step", job_.Answer.Foreign(), false);
    // Kept because the step may end the job and set the mode to idle. Comparing the two afterwards
    // tells whether this very step ended it, and which kind of job it was.
    const std::int32_t mode = job_.JobMode;
    inStep_ = true;
    endVerdict_.reset();
    try {
        ::Raspred(job_, replyText_, *host_);
    } catch (const std::exception &error) {
        // Cleared on this path too, or later messages would be held as verdicts and not shown.
        inStep_ = false;
        const QString message = QString::fromStdString(error.what());
        // An error that ended the job closes it as failed, with its counts. If the job still runs,
        // or none did, the error gets a plain box.
        if (mode != JobModes::kIdle && job_.JobMode == JobModes::kIdle) {
            log_.LogLine(WithFullStop(message).toStdString());
            return JobEnded(mode, TJobEnd::Failed, error.what());
        }
        log_.PushBox(TLogSegment::TBox::Error, message);
        return;
    }
    inStep_ = false;
    // A step that ended the job with a message finished it; one that ended it without a word was
    // stopping, and StoppedText supplies the words. A message from a step that did not end a job
    // becomes an ordinary box.
    if (mode != JobModes::kIdle && job_.JobMode == JobModes::kIdle)
        JobEnded(mode, endVerdict_ ? TJobEnd::Finished : TJobEnd::Stopped, endVerdict_.value_or(StoppedText(mode)));
    else if (endVerdict_)
        log_.PushBox(TLogSegment::TBox::Message, QString::fromStdString(*endVerdict_));
}

void TJobEngine::JobEnded(std::int32_t mode, TJobEnd end, const std::string &text)
{
    const QString shown = QString::fromStdString(text);
    // Only a read or a write gets an end box with counts. Of the others, a failure is shown, while
    // a finished or stopped script passes without a box.
    if (mode != JobModes::kRead && mode != JobModes::kWrite) {
        if (end == TJobEnd::Failed)
            log_.PushBox(TLogSegment::TBox::Error, shown);
        return;
    }
    log_.PushJobEnd(end == TJobEnd::Failed ? TLogSegment::TBox::Error : TLogSegment::TBox::Message,
                    QString::fromStdString(JobTitle(mode)), shown,
                    QString::fromStdString(JobCountsText(job_, mode, end)));
}

void TJobEngine::EndJobNow(bool endBox, bool failed)
{
    // Taken before the stop, which may leave the mode idle, as the title and counts need it.
    const std::int32_t mode = job_.JobMode;
    try {
        StopJobNow(job_, *host_);
    } catch (const std::exception &error) {
        // An error while stopping is logged and reported as a failure even when the caller wanted
        // no end box.
        log_.LogLine(WithFullStop(QString::fromUtf8(error.what())).toStdString());
        return JobEnded(mode, TJobEnd::Failed, error.what());
    }
    if (!endBox || (mode != JobModes::kRead && mode != JobModes::kWrite))
        return;
    // A failure the caller has shown already: the box only says so and counts.
    if (failed)
        log_.PushJobEnd(TLogSegment::TBox::Message, QString::fromStdString(JobTitle(mode)),
                        QString::fromStdString(JobTitle(mode) + " failed"),
                        QString::fromStdString(JobCountsText(job_, mode, TJobEnd::Failed)));
    else
        JobEnded(mode, TJobEnd::Stopped, StoppedText(mode));
}

// A prompt before the echo of the item sent last: see transfer/Dispatcher.h. A script, and a
// drive being woken, wait for their own answer.
void TJobEngine::Stray()
{
    if (pause_.Paused() || pause_.Waking() || (job_.JobMode != JobModes::kRead && job_.JobMode != JobModes::kWrite))
        return;
    const std::string line = job_.Answer.Foreign();
    // A line the drive plainly heard wrong is stepped back from at once. Otherwise the mismatch is
    // only noted, and once OutOfStep is set the step back comes at the next prompt or after a
    // silence in Tick.
    if (HeardWrong(job_, line))
        return StepBackNow(HeardWrongText(job_, line), line, true);
    if (const std::string note = NoteOutOfStep(job_, line); !note.empty())
        log_.LogLine(note);
}

// Lets StepBack judge how the job goes on and carries that out: Again wakes the drive now, Pause
// leaves the waking to ResumeJob, and Stop ends the job as failed. The mode is read first because
// StepBack works on the job state and the end report needs the job's kind.
void TJobEngine::StepBackNow(const std::string &why, const std::string &drivesLine, bool heardWrong)
{
    const std::int32_t mode = job_.JobMode;
    const TStepBack back = StepBack(job_, replyText_, why, drivesLine, heardWrong);
    switch (back.What) {
    case TStepBack::TWhat::Again:
        log_.LogLine(back.Text);
        Wake();
        break;
    case TStepBack::TWhat::Pause:
        pause_.Pause();
        log_.LogLine(back.Text + "; the job goes on from the start of its sector once the port is connected again, and "
                + stopHint_ + " ends it");
        break;
    case TStepBack::TWhat::Stop:
        log_.LogLine(WithFullStop(QString::fromStdString(back.Text)).toStdString());
        JobEnded(mode, TJobEnd::Failed, back.Text);
        break;
    }
}

// The drive as Enter T and Start leave it: Ctrl-Z, then the level command; the prompt after
// them runs the job's next step.
void TJobEngine::Wake()
{
    const QByteArray ctrlZ = pause_.Wake();
    // Gives the drive the full silence time to answer the Ctrl-Z, however long it was quiet
    // before.
    lastPrompt_ = std::chrono::steady_clock::now();
    // Ctrl-Z is not a command line, so the command expected until now is replaced by none.
    job_.Answer.Expect({});
    Write(ctrlZ);
}

// A job just armed has sent nothing, waited for nothing and lost no line yet.
void TJobEngine::Armed()
{
    itemSent_ = false;
    refusalLogged_ = false;
    silenceLogged_ = false;
    pause_.Reset();
    job_.OutOfStep = false; // a job that ended out of step leaves nothing to the next one
    job_.StepBacks = 0;
    // Silence is counted from the arming, not from the last prompt of an earlier job.
    lastPrompt_ = std::chrono::steady_clock::now();
}

// Apart from ClearLog because Arm clears the log with the lock already held.
void TJobEngine::ClearLogLocked()
{
    log_.Clear();
    if (!sessionLog_.Cleared())
        SessionLogFailed();
}

// The console goes on; the window unchecks the command when it shows the box.
void TJobEngine::SessionLogFailed()
{
    log_.PushBox(TLogSegment::TBox::Error, sessionLog_.Error(), true);
}
